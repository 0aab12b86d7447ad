// The store connection card of Steam or Epic Games: connect (the shell's sign-in window, or in a
// browser the sign-in page or popup), then sync or unlink. Its host owns the one message line
// and passes it in.
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';

import { useConfirmDialog } from '../frame/ConfirmDialog';
import '../i18n/texts/common';
import '../i18n/texts/platforms';
import '../i18n/texts/platforms.oauth';
import { translate as t } from '../i18n/translate';
import { unlinkConfirmText, usePlatformMutations, type PlatformStatus } from '../library/platformMutations';
import { useEpicSignInUrl, usePlatformStatuses } from '../library/queries';
import { isShellWebview } from '../shell/bridge';
import { formatUserDateTime } from '../time/zones';
import { connectEpic, connectSteam } from './links';
import './PlatformStoreConnectPanel.css';
import { payloadText } from '../api/payloadText';

export type StorePlatform = 'steam' | 'epic';
export type PanelMessage = { text: string; ok: boolean } | null;

const PLATFORM_NAME_KEY = { steam: 'platforms.storeSteam', epic: 'platforms.storeEpic' } as const;

export type PlatformStoreConnectPanelProps = {
  platform: StorePlatform;
  /** The onboarding wizard's short form: no introduction. */
  compact?: boolean;
  /** The sign-in window's provider id for Steam ("steam-onboarding" from the onboarding wizard). */
  steamProviderId?: 'steam' | 'steam-onboarding';
  message: PanelMessage;
  onMessage: (m: PanelMessage) => void;
};

function statusOf(list: readonly PlatformStatus[] | undefined, platform: StorePlatform): PlatformStatus | null {
  return list?.find((s) => s.platform === platform) ?? null;
}

function syncedAtOf(s: PlatformStatus | null): string | null {
  const v = s?.syncedAt;
  if (typeof v !== 'string' || v.trim() === '' || Number.isNaN(Date.parse(v))) return null;
  return v;
}

export function PlatformStoreConnectPanel({ platform, compact = false, steamProviderId = 'steam', message, onMessage }: PlatformStoreConnectPanelProps) {
  const qc = useQueryClient();
  const dialogs = useConfirmDialog();
  const statuses = usePlatformStatuses();
  const status = statusOf(statuses.data, platform);
  const linked = status?.linked === true;
  const name = t(PLATFORM_NAME_KEY[platform]);
  const mutations = usePlatformMutations({ steamSynced: t('platforms.steamSynced'), synced: t('platforms.librarySynced') });
  const [connecting, setConnecting] = useState(false);

  // Fetched only while Epic is not linked.
  const epicUrl = useEpicSignInUrl(platform === 'epic' && !statuses.isLoading && !linked);

  const show = (r: { ok: boolean; message?: string }) => {
    if (r.message) onMessage({ text: r.message, ok: r.ok });
  };

  async function connect() {
    onMessage(null);
    setConnecting(true);
    let leaving = false;
    try {
      const r =
        platform === 'steam'
          ? await connectSteam(qc, { providerId: steamProviderId, successMessage: t('platforms.steamConnected') })
          : await connectEpic(qc, epicUrl.data, { successMessage: t('platforms.epicConnected') });
      // On its way to the sign-in page, the button stays busy until the page has gone.
      leaving = r.navigatedAway === true;
      show(r);
    } finally {
      if (!leaving) setConnecting(false);
    }
  }

  async function sync() {
    onMessage(null);
    show(platform === 'steam' ? await mutations.syncSteam() : await mutations.syncPlatform('epic'));
  }

  async function unlink() {
    onMessage(null);
    const ok = await dialogs.confirm({
      message: unlinkConfirmText(name),
      confirmLabel: t('platforms.unlink'),
      destructive: true,
    });
    if (!ok) return;
    show(platform === 'steam' ? await mutations.unlinkSteam() : await mutations.unlinkPlatform('epic'));
  }

  const syncing = mutations.pending === 'syncSteam' || mutations.pending === 'syncPlatform';
  const unlinking = mutations.pending === 'unlinkSteam' || mutations.pending === 'unlinkPlatform';
  const busy = mutations.pending !== null;
  const syncedAt = platform === 'epic' ? syncedAtOf(status) : null;
  const accountId = payloadText(status?.accountId);
  const account = platform === 'steam' ? (accountId ? t('platforms.accountSteam', { id: accountId }) : '') : payloadText(status?.displayName) || accountId;

  let actions;
  if (!statuses.isSuccess && statuses.isLoading) {
    actions = <p className="store-connect__muted">{t('common.loading')}</p>;
  } else if (!linked && platform === 'steam') {
    actions = (
      <button type="button" className="button store-connect__primary" disabled={connecting} onClick={() => void connect()}>
        {connecting ? t('platforms.openingSteam') : t('platforms.signInSteam')}
      </button>
    );
  } else if (!linked) {
    const urlLoading = epicUrl.isLoading;
    actions = (
      <>
        {connecting && isShellWebview() && (
          <div className="store-connect__note" role="status">
            <p className="store-connect__note-title">{t('platforms.epicWaitingTitle')}</p>
            <p className="store-connect__note-body">{t('platforms.epicWaitingBody')}</p>
          </div>
        )}
        <button
          type="button"
          className="button store-connect__primary"
          disabled={connecting || urlLoading || !epicUrl.data}
          onClick={() => void connect()}
        >
          {urlLoading ? t('common.loading') : connecting ? t('platforms.signingInEpic') : t('platforms.signInEpic')}
        </button>
        {/* Says why the button stays disabled when the sign-in URL could not be had. */}
        {!urlLoading && epicUrl.isFetched && !epicUrl.data && (
          <p className="store-connect__muted" role="status">{t('platforms.oauth.epicUrlFailed')}</p>
        )}
      </>
    );
  } else {
    actions = (
      <>
        {syncedAt && <p className="store-connect__muted">{t('common.lastSync', { when: formatUserDateTime(syncedAt, null) })}</p>}
        <div className="store-connect__buttons">
          <button type="button" className="button store-connect__primary" disabled={busy} onClick={() => void sync()}>
            {syncing ? t('common.syncing') : platform === 'steam' ? t('platforms.syncPlatformLibrary', { platform: name }) : t('common.syncLibrary')}
          </button>
          <button type="button" className="button button--outline" disabled={busy} onClick={() => void unlink()}>
            {unlinking ? t('platforms.unlinking') : t('platforms.unlinkButton', { platform: name })}
          </button>
        </div>
      </>
    );
  }

  return (
    <section className={compact ? 'store-connect store-connect--compact' : 'store-connect'} data-platform={platform}>
      {!compact && <p className="store-connect__intro">{t(platform === 'steam' ? 'platforms.steamIntro' : 'platforms.epicIntro')}</p>}
      <div className="store-connect__row">
        <span className={`store-connect__badge store-connect__badge--${platform}`} aria-hidden="true" />
        <span className="store-connect__name">{name}</span>
        <span className={linked ? 'store-connect__state is-linked' : 'store-connect__state'}>
          {linked ? account : statuses.isSuccess ? t('common.notConnected') : ''}
        </span>
      </div>
      <div className="store-connect__actions">{actions}</div>
      {message && (
        <p className={message.ok ? 'store-connect__message is-ok' : 'store-connect__message is-error'} role={message.ok ? 'status' : 'alert'}>
          {message.text}
        </p>
      )}
    </section>
  );
}
