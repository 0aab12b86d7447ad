// Play time and friends: whether friends see when the user usually plays, the time zone of the
// schedule labels (both saved with the profile), and the offline play-time sync's status line.
import { useEffect, useState } from 'react';

import { TextField } from '../components/Field';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/account';
import { subscribeOfflineSyncStatus, type OfflineSyncStatus } from '../offline/replay';
import { ACCOUNT_FIELD, Section } from './AccountSection';
import type { UserDraft } from './userDraft';
import './ActivitySection.css';

/** The one status line of the offline play-time sync, or nothing. */
export function offlineSyncLineKey(s: OfflineSyncStatus) {
  if (s.lastError) return 'account.activity.playtimeError' as const;
  if (s.pendingCount <= 0) return null;
  return s.syncing ? ('account.activity.playtimeSaving' as const) : ('account.activity.playtimeOffline' as const);
}

function useOfflineSyncStatus(): OfflineSyncStatus | null {
  const [status, setStatus] = useState<OfflineSyncStatus | null>(null);
  useEffect(() => subscribeOfflineSyncStatus(setStatus), []);
  return status;
}

export function ActivitySection({ draft }: { draft: UserDraft }) {
  const { t } = useTranslation();
  const syncStatus = useOfflineSyncStatus();
  const syncLine = syncStatus ? offlineSyncLineKey(syncStatus) : null;
  return (
    <Section id="activity" title={t('account.activity.title')} intro={t('account.activity.intro')}>
      <label className="account-check">
        <input type="checkbox" checked={draft.share} onChange={(e) => draft.setShare(e.target.checked)} />
        <span>{t('account.activity.shareSchedule')}</span>
      </label>
      <TextField
        classes={ACCOUNT_FIELD}
        id="account-time-zone"
        label={t('account.activity.timezoneLabel')}
        hint={t('account.activity.timezoneHint')}
        value={draft.zone}
        onChange={draft.setZone}
        placeholder={t('account.activity.timezonePlaceholder')}
      />
      <p className="account-note">{t('account.activity.saveViaProfile')}</p>
      {syncLine && (
        <p className={`account-sync${syncLine === 'account.activity.playtimeError' ? ' account-sync--error' : ''}`} data-sync-line="">
          {t(syncLine)}
        </p>
      )}
    </Section>
  );
}
