// The notification settings: master switches, channels per event, reminder and starting-soon
// times. Edits stay in a working copy until "Save notification settings".
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';

import { api, getApiLoadFailureHint } from '../api';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/account';
import '../i18n/texts/common';
import type { TextKey } from '../i18n/translate';
import { SHORTLIST_SESSIONS_ENABLED } from '../navigation/hrefs';
import type { Channel, NotificationEvent, NotificationPreferences } from '../notifications/api';
import { useNotificationPreferences } from '../notifications/queries';
import { requestOsNotificationPermission } from '../notifications/osNotifications';
import { useDiscordConnection } from '../oauth/useDiscordConnection';
import { qk } from '../query/keys';
import { REMINDER_CHOICES, toggleReminderOffset } from './accountRules';
import { Section, SectionButton } from './AccountSection';
import { SectionMessage, useReportedAction, type Message } from './SectionMessage';
import './NotificationSettingsSection.css';

const ALL_CHANNELS: readonly Channel[] = ['email', 'discord', 'inApp', 'desktopOs'];

export const EVENT_BLOCKS: readonly { event: NotificationEvent; channels: readonly Channel[] }[] = [
  { event: 'sessionInvite', channels: ALL_CHANNELS },
  { event: 'sessionReminder', channels: ALL_CHANNELS },
  { event: 'sessionRsvpHost', channels: ALL_CHANNELS },
  ...(SHORTLIST_SESSIONS_ENABLED ? [{ event: 'sessionVoteHost' as const, channels: ALL_CHANNELS }] : []),
  { event: 'friendRequest', channels: ['email', 'inApp', 'desktopOs'] },
  { event: 'sessionStartingSoon', channels: ['inApp', 'desktopOs'] },
];

export const STARTING_SOON_CHOICES = [5, 10, 15, 30, 60] as const;

const MASTER_SWITCHES = [
  { member: 'emailEnabled', label: 'account.notifications.masterEmail' },
  { member: 'inAppEnabled', label: 'account.notifications.masterInApp' },
  { member: 'desktopOsEnabled', label: 'account.notifications.masterWindows' },
] as const satisfies readonly { member: keyof NotificationPreferences; label: TextKey }[];

const REMINDER_LABELS: Record<(typeof REMINDER_CHOICES)[number], TextKey> = {
  1440: 'account.reminderPreset24h',
  60: 'account.reminderPreset1h',
  15: 'account.reminderPreset15m',
};

function deepCopy<T>(value: T): T {
  return JSON.parse(JSON.stringify(value)) as T;
}

/** The six members the service stores, in a fixed order. */
export function preferencesBody(p: NotificationPreferences): NotificationPreferences {
  return {
    emailEnabled: p.emailEnabled,
    inAppEnabled: p.inAppEnabled,
    desktopOsEnabled: p.desktopOsEnabled,
    reminderOffsetsMinutes: p.reminderOffsetsMinutes,
    startingSoonOffsetMinutes: p.startingSoonOffsetMinutes,
    eventChannelPrefs: p.eventChannelPrefs,
  };
}

export function NotificationSettingsSection() {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const { configured: discordConfigured, status: discordStatus } = useDiscordConnection();
  const discordLinked = discordStatus?.linked === true;
  const query = useNotificationPreferences();
  const loaded = query.data;
  const [draft, setDraft] = useState<NotificationPreferences | null>(null);
  const [message, setMessage] = useState<Message | null>(null);
  const [saving, save] = useReportedAction(
    setMessage,
    async (edited: NotificationPreferences) => {
      const res = await api.patch<NotificationPreferences>('/users/me/notification-preferences', preferencesBody(edited));
      const saved = res.data && typeof res.data === 'object' ? res.data : edited;
      qc.setQueryData(qk.notifications.preferences, saved);
      setDraft(deepCopy(saved));
      if (saved.desktopOsEnabled === true) void requestOsNotificationPermission();
      return { text: t('account.notifications.saved'), ok: true };
    },
    () => t('account.notifications.saveFailed'),
  );

  // A fresh copy from the service replaces the working copy only while it holds no edits.
  const shownLoaded = useRef<NotificationPreferences | null>(null);
  useEffect(() => {
    if (!loaded) return;
    const previous = shownLoaded.current;
    shownLoaded.current = loaded;
    setDraft((d) => (d === null || previous === null || JSON.stringify(d) === JSON.stringify(previous) ? deepCopy(loaded) : d));
  }, [loaded]);

  if (!loaded || !draft) {
    return (
      <Section id="notifications" title={t('account.notifications.title')}>
        {query.isError ? (
          // Loading failed for good (the query has given up retrying): say why instead of waiting forever.
          <SectionMessage message={{ text: getApiLoadFailureHint(query.error), ok: false }} />
        ) : (
          <p className="account-muted">{t('account.notifications.loading')}</p>
        )}
      </Section>
    );
  }

  const changed = JSON.stringify(draft) !== JSON.stringify(loaded);
  const edit = (change: (d: NotificationPreferences) => void) =>
    setDraft((d) => {
      if (!d) return d;
      const next = deepCopy(d);
      change(next);
      return next;
    });
  const setChannel = (event: NotificationEvent, channel: Channel, value: boolean) =>
    edit((d) => {
      d.eventChannelPrefs = { ...(d.eventChannelPrefs ?? {}) };
      d.eventChannelPrefs[event] = { ...(d.eventChannelPrefs[event] ?? {}), [channel]: value };
    });

  const channelLabel = (channel: Channel): string => {
    switch (channel) {
      case 'email':
        return t('account.notifications.channels.email');
      case 'discord':
        return t('account.notifications.channels.discord') + (discordLinked ? '' : t('account.discordConnectHint'));
      case 'inApp':
        return t('account.notifications.channels.inApp');
      case 'desktopOs':
        return t('account.notifications.channels.desktopOs');
    }
  };

  const offsets = Array.isArray(draft.reminderOffsetsMinutes) ? draft.reminderOffsetsMinutes : [];

  return (
    <Section id="notifications" title={t('account.notifications.title')} intro={t('account.notifications.intro')}>
      <SectionMessage message={message} />
      <div className="account-switches">
        {MASTER_SWITCHES.map(({ member, label }) => (
          <label key={member} className="account-check account-check--switch">
            <input
              type="checkbox"
              role="switch"
              checked={draft[member] === true}
              onChange={(e) => {
                const value = e.target.checked;
                edit((d) => {
                  d[member] = value;
                });
              }}
            />
            <span>{t(label)}</span>
          </label>
        ))}
      </div>
      <div className="notification-events">
        {EVENT_BLOCKS.map(({ event, channels }) => (
          <fieldset key={event} className="notification-event" data-event={event}>
            <legend className="notification-event__label">{t(`account.notifications.events.${event}.label`)}</legend>
            <p className="notification-event__description">{t(`account.notifications.events.${event}.description`)}</p>
            <div className="notification-event__channels">
              {channels.filter((channel) => channel !== 'discord' || discordConfigured).map((channel) => {
                const disabled = channel === 'discord' && !discordLinked;
                return (
                  <label key={channel} className={`account-check${disabled ? ' account-check--disabled' : ''}`} data-channel={channel}>
                    <input
                      type="checkbox"
                      checked={draft.eventChannelPrefs?.[event]?.[channel] === true}
                      disabled={disabled}
                      onChange={(e) => setChannel(event, channel, e.target.checked)}
                    />
                    <span>{channelLabel(channel)}</span>
                  </label>
                );
              })}
            </div>
            {event === 'sessionReminder' && (
              <div className="notification-event__extra">
                <span>{t('account.remindMe')}</span>
                <div className="toggle-group">
                  {REMINDER_CHOICES.map((minutes) => {
                    const on = offsets.includes(minutes);
                    return (
                      <button
                        key={minutes}
                        type="button"
                        className={`toggle${on ? ' toggle--on' : ''}`}
                        aria-pressed={on}
                        onClick={() =>
                          edit((d) => {
                            d.reminderOffsetsMinutes = toggleReminderOffset(offsets, minutes);
                          })
                        }
                      >
                        {t(REMINDER_LABELS[minutes])}
                      </button>
                    );
                  })}
                </div>
              </div>
            )}
            {event === 'sessionStartingSoon' && (
              <label className="notification-event__extra">
                <span>{t('account.startingSoonNotify')}</span>
                <select
                  className="account-select"
                  value={String(draft.startingSoonOffsetMinutes)}
                  onChange={(e) => {
                    const minutes = Number(e.target.value);
                    edit((d) => {
                      d.startingSoonOffsetMinutes = minutes;
                    });
                  }}
                >
                  {STARTING_SOON_CHOICES.map((minutes) => (
                    <option key={minutes} value={String(minutes)}>
                      {t('account.minutesBefore', { minutes })}
                    </option>
                  ))}
                </select>
              </label>
            )}
          </fieldset>
        ))}
      </div>
      <SectionButton label={t('account.saveNotifications')} pendingLabel={t('common.saving')} pending={saving} disabled={!changed} onClick={() => save(draft)}>
        {changed && <span className="account-muted">{t('account.unsavedChanges')}</span>}
      </SectionButton>
    </Section>
  );
}
