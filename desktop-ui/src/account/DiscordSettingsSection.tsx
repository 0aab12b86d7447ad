// Discord on the account page: link or disconnect, the bot's message preferences, the bot invite.
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';

import { api } from '../api';
import { payloadText } from '../api/payloadText';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/account';
import '../i18n/texts/common';
import '../i18n/texts/platforms';
import '../i18n/texts/platforms.oauth';
import type { TextKey } from '../i18n/translate';
import { connectDiscordSessionInvites } from '../oauth/links';
import { useDiscordConnection } from '../oauth/useDiscordConnection';
import { Section } from './AccountSection';
import { DiscordBotInviteButton } from './DiscordBotInviteButton';
import { SectionMessage, useReportedAction, type Message } from './SectionMessage';
import './DiscordSettingsSection.css';

export const DISCORD_PREFERENCES = [
  { member: 'dmOptIn', label: 'account.discord.prefs.allowDms' },
  { member: 'sessionInvites', label: 'account.discord.prefs.sessionInvites' },
  { member: 'sessionReminders', label: 'account.discord.prefs.reminders' },
  { member: 'rsvpUpdates', label: 'account.discord.prefs.rsvpUpdates' },
] as const satisfies readonly { member: string; label: TextKey }[];

type PreferenceMember = (typeof DISCORD_PREFERENCES)[number]['member'];

export function DiscordSettingsSection() {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const { configured, status, loading, refresh } = useDiscordConnection();
  const [message, setMessage] = useState<Message | null>(null);
  const [connecting, connect] = useReportedAction(
    setMessage,
    async () => {
      const result = await connectDiscordSessionInvites(qc, '/account/');
      if (!result.ok) return { text: result.message, ok: false };
      if (result.linked) return { text: t('account.page.discordConnected'), ok: true };
      if (!result.navigatedAway) return { text: t('platforms.oauth.discordLinkIncomplete'), ok: false };
      return null;
    },
    () => t('platforms.discordConnectStartFailed'),
  );
  const [, disconnect] = useReportedAction(
    setMessage,
    async () => {
      await api.delete('/discord/link');
      await refresh();
      return { text: t('platforms.discordDisconnected'), ok: true };
    },
    () => t('platforms.discordDisconnectFailed'),
  );
  // A ticked box shows its new value while its save runs, then the refreshed status again.
  const [saving, setSaving] = useState<Partial<Record<PreferenceMember, boolean>>>({});

  if (!configured && !loading) return null;

  const linked = status?.linked === true;
  const globalName = payloadText(status?.discordGlobalName);
  const username = payloadText(status?.discordUsername);

  const savePreference = async (member: PreferenceMember, value: boolean) => {
    setMessage(null);
    setSaving((s) => ({ ...s, [member]: value }));
    try {
      await api.patch('/discord/preferences', { [member]: value });
      await refresh();
      setMessage({ text: t('account.discord.prefsSaved'), ok: true });
    } catch {
      setMessage({ text: t('account.discord.prefsSaveFailed'), ok: false });
    } finally {
      setSaving((s) => {
        const next = { ...s };
        delete next[member];
        return next;
      });
    }
  };

  return (
    <Section id="discord" title={t('account.discord.title')} intro={t('account.discord.description')}>
      <SectionMessage message={message} />
      {loading ? (
        <p className="account-muted">{t('account.discord.loading')}</p>
      ) : linked ? (
        <>
          <div className="discord-account">
            {/* A status without either name would show a blank line: the section's buttons say it is linked. */}
            {(globalName || username) && (
              <div className="discord-account__names">
                <span className="discord-account__name">{globalName || username}</span>
                {username && <span className="discord-account__handle">@{username}</span>}
              </div>
            )}
            <button type="button" className="button button--outline" disabled={connecting} onClick={() => void disconnect()}>
              {t('account.discord.disconnect')}
            </button>
          </div>
          <div className="account-checks">
            {DISCORD_PREFERENCES.map(({ member, label }) => {
              const pending = saving[member];
              const checked = pending ?? status?.[member] !== false;
              return (
                <label key={member} className="account-check">
                  <input
                    type="checkbox"
                    checked={checked}
                    disabled={pending !== undefined}
                    onChange={(e) => void savePreference(member, e.target.checked)}
                  />
                  <span>{t(label)}</span>
                </label>
              );
            })}
          </div>
          <p className="account-section__intro">{t('account.discord.botInviteIntro')}</p>
          <DiscordBotInviteButton variant="outline" />
        </>
      ) : (
        <button type="button" className="button" disabled={connecting} onClick={() => void connect()}>
          {connecting ? t('common.connecting') : t('account.discord.connectForInvites')}
        </button>
      )}
    </Section>
  );
}
