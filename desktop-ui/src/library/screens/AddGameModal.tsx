// The add-game dialog: one tab per store whose panel syncs that store's library. Linking the
// store account happens in the store's sign-in window; once a store shows up as linked, the
// dialog has done its job and closes.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState, type FormEvent } from 'react';

import { TextField } from '../../components/Field';
import { useTranslation } from '../../i18n/I18nProvider';
import '../../i18n/texts/addGame';
import '../../i18n/texts/common';
import { PlatformStoreConnectPanel, type PanelMessage, type StorePlatform } from '../../oauth/PlatformStoreConnectPanel';
import { anyStoreLinked } from '../platformMutations';
import { qk } from '../../query/keys';
import { api } from '../../api';
import { usePlatformStatuses } from '../queries';
import { LIBRARY_FIELD } from './formParts';
import { LibraryDialog } from './LibraryDialog';
import './AddGameModal.css';

// The manual tab is built but not offered.
export const MANUAL_GAMES_ENABLED: boolean = false;
export const PLATFORM_STATUS_POLL_MS = 5000;

type StoreTab = StorePlatform;
type Tab = StoreTab | 'manual';

export function ManualGameForm({ onAdded }: { onAdded?: () => void }) {
  const { t } = useTranslation();
  const queryClient = useQueryClient();
  const [title, setTitle] = useState('');
  const [path, setPath] = useState('');
  const [args, setArgs] = useState('');
  const [cover, setCover] = useState('');
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<PanelMessage>(null);
  const canSubmit = title.trim() !== '' && path.trim() !== '' && !busy;
  const optional = (label: string) => <>{label} {t('addGame.manual.optional')}</>;
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!canSubmit) return;
    const body: Record<string, string> = { title: title.trim(), executablePath: path.trim() };
    if (args.trim()) body.launchArgs = args.trim();
    if (cover.trim()) body.coverUrl = cover.trim();
    setBusy(true);
    setMessage(null);
    try {
      await api.post('/library/manual', body);
      setMessage({ text: t('addGame.modal.added'), ok: true });
      setTitle('');
      setPath('');
      setArgs('');
      setCover('');
      void queryClient.invalidateQueries({ queryKey: qk.games.root });
      onAdded?.();
    } catch {
      setMessage({ text: t('addGame.modal.addFailed'), ok: false });
    } finally {
      setBusy(false);
    }
  };
  return (
    <form className="add-game__panel add-game__manual" onSubmit={(e) => void submit(e)}>
      <TextField classes={LIBRARY_FIELD} label={t('addGame.manual.titleLabel')} value={title} placeholder={t('addGame.manual.titlePlaceholder')} onChange={setTitle} />
      <TextField classes={LIBRARY_FIELD} label={t('addGame.manual.pathLabel')} value={path} placeholder={t('addGame.manual.pathPlaceholder')} onChange={setPath} />
      <TextField classes={LIBRARY_FIELD} label={optional(t('addGame.manual.argsLabel'))} value={args} placeholder={t('addGame.manual.argsPlaceholder')} onChange={setArgs} hint={t('addGame.manual.riotHint')} />
      <TextField classes={LIBRARY_FIELD} label={optional(t('addGame.manual.coverLabel'))} value={cover} placeholder={t('addGame.manual.coverPlaceholder')} onChange={setCover} />
      <button type="submit" className="button button--primary" disabled={!canSubmit}>
        {busy ? t('addGame.manual.adding') : t('addGame.manual.addGame')}
      </button>
      {message && (
        <p className={message.ok ? 'status-line status-line--ok' : 'status-line status-line--error'} role={message.ok ? 'status' : 'alert'}>
          {message.text}
        </p>
      )}
    </form>
  );
}

// The tab's store card with its one message line, started afresh each time the dialog opens.
function StorePanel({ platform }: { platform: StoreTab }) {
  const [message, setMessage] = useState<PanelMessage>(null);
  return <PlatformStoreConnectPanel platform={platform} message={message} onMessage={setMessage} />;
}

export function AddGameModal({ open, onClose }: { open: boolean; onClose: () => void }) {
  const { t } = useTranslation();
  const [tab, setTab] = useState<Tab>('steam');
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
    const linked = anyStoreLinked(statuses.data);
    if (firstReading.current === null) firstReading.current = linked;
    else if (!firstReading.current && linked) onClose();
  }, [open, statuses.data, onClose]);

  if (!open) return null;
  const tabs: { id: Tab; label: string }[] = [
    { id: 'steam', label: t('addGame.modal.steamTab') },
    { id: 'epic', label: t('addGame.modal.epicTab') },
  ];
  if (MANUAL_GAMES_ENABLED) tabs.push({ id: 'manual', label: t('addGame.modal.manualTab') });
  return (
    <LibraryDialog className="add-game" labelledBy="add-game-title" testId="add-game-modal" closeLabel={t('common.close')} onClose={onClose}>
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
        {tab === 'manual' ? (
          <ManualGameForm key={`manual-${resetKey}`} />
        ) : (
          <StorePanel key={`${tab}-${resetKey}`} platform={tab} />
        )}
      </div>
    </LibraryDialog>
  );
}
