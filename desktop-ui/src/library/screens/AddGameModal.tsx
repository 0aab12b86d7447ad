// The add-game dialog: one tab per store whose panel syncs that store's library. Linking the
// store account happens in the store's sign-in window; once a store shows up as linked, the
// dialog has done its job and closes.
import { useEffect, useRef, useState, type ComponentType } from 'react';

import { useTranslation } from '../../i18n/I18nProvider';
import { usePlatformMutations, type PlatformStatus } from '../platformMutations';
import { usePlatformStatuses } from '../queries';
import './library.css';

// The manual tab is built but not offered.
export const MANUAL_GAMES_ENABLED = false;
export const PLATFORM_STATUS_POLL_MS = 5000;

type StoreTab = 'steam' | 'epic';

/** The store connection card shown in a tab, when the sign-in screens provide one. */
let StoreConnectPanel: ComponentType<{ platform: StoreTab }> | null = null;
export function setAddGameStorePanel(panel: ComponentType<{ platform: StoreTab }> | null): void {
  StoreConnectPanel = panel;
}

function linkedStores(statuses: readonly PlatformStatus[] | undefined): boolean {
  return (statuses ?? []).some((s) => (s.platform === 'steam' || s.platform === 'epic') && s.linked);
}

function SyncPanel({ platform }: { platform: StoreTab }) {
  const { t } = useTranslation();
  const { syncSteam, syncPlatform, pending } = usePlatformMutations();
  const [message, setMessage] = useState<{ text: string; ok: boolean } | null>(null);
  const name = platform === 'steam' ? t('platforms.storeSteam') : t('platforms.storeEpicShort');
  const sync = async () => {
    const r = platform === 'steam' ? await syncSteam() : await syncPlatform('epic');
    setMessage({ text: r.message, ok: r.ok });
  };
  return (
    <div className="add-game__panel">
      <p>{platform === 'steam' ? t('platforms.steamIntro') : t('platforms.epicIntro')}</p>
      <button type="button" className="button button--primary" disabled={pending !== null} onClick={() => void sync()}>
        {pending !== null ? t('common.syncing') : t('platforms.syncPlatformLibrary', { platform: name })}
      </button>
      {message && (
        <p className={`status-line ${message.ok ? 'status-line--ok' : 'status-line--error'}`} role="status">
          {message.text}
        </p>
      )}
    </div>
  );
}

export function AddGameModal({ open, onClose }: { open: boolean; onClose: () => void }) {
  const { t } = useTranslation();
  const [tab, setTab] = useState<StoreTab>('steam');
  const [resetKey, setResetKey] = useState(0);
  const statuses = usePlatformStatuses({ enabled: open, refetchInterval: open ? PLATFORM_STATUS_POLL_MS : undefined });
  const firstReading = useRef<boolean | null>(null);

  // Opening the dialog starts it afresh: first tab, no message, a new first reading.
  useEffect(() => {
    if (!open) return;
    setTab('steam');
    setResetKey((k) => k + 1);
    firstReading.current = null;
  }, [open]);

  useEffect(() => {
    if (!open || !statuses.data) return;
    const linked = linkedStores(statuses.data);
    if (firstReading.current === null) firstReading.current = linked;
    else if (!firstReading.current && linked) onClose();
  }, [open, statuses.data, onClose]);

  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [open, onClose]);

  if (!open) return null;
  const Panel = StoreConnectPanel ?? SyncPanel;
  const tabs: { id: StoreTab; label: string }[] = [
    { id: 'steam', label: t('addGame.modal.steamTab') },
    { id: 'epic', label: t('addGame.modal.epicTab') },
  ];
  return (
    <div className="modal-backdrop" onClick={(e) => e.target === e.currentTarget && onClose()}>
      <div className="modal add-game" role="dialog" aria-modal="true" aria-labelledby="add-game-title" data-testid="add-game-modal">
        <button type="button" className="icon-button modal__close" aria-label={t('common.close')} onClick={onClose}>
          ×
        </button>
        <h2 id="add-game-title">{t('addGame.modal.title')}</h2>
        <div className="tabs" role="tablist">
          {tabs.map((x) => (
            <button
              key={x.id}
              type="button"
              role="tab"
              className={tab === x.id ? 'is-active' : undefined}
              aria-selected={tab === x.id}
              onClick={() => setTab(x.id)}
            >
              {x.label}
            </button>
          ))}
        </div>
        <div role="tabpanel">
          <Panel key={`${tab}-${resetKey}`} platform={tab} />
        </div>
      </div>
    </div>
  );
}
