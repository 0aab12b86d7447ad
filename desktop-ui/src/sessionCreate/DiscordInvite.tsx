// Discord on the create page: how to invite (DMs or a channel post), which channel, and the
// connect box for a user who has not linked Discord yet.
import { Field } from '../components/Field';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/common';
import '../i18n/texts/discord';
import '../i18n/texts/session.create';
import { ShellSafeLink } from '../navigation/ShellSafeLink';
import type { InviteMode } from './form';
import { SESSION_FIELD } from './fields';
import type { DiscordChannel, DiscordGuild, SavedChannel } from './queries';
import { ErrorText, StepCard } from './StepCard';
import './DiscordInvite.css';

export function InviteModeChooser({ mode, onChange }: { mode: InviteMode; onChange: (mode: InviteMode) => void }) {
  const { t } = useTranslation();
  const option = (value: InviteMode, label: string, hint: string) => (
    <label className={`sc-choice${mode === value ? ' sc-choice-on' : ''}`}>
      <input type="radio" name="sc-invite-mode" value={value} checked={mode === value} onChange={() => onChange(value)} />
      <span className="sc-choice-label">{label}</span>
      <span className="sc-choice-hint">{hint}</span>
    </label>
  );
  return (
    <StepCard
      id="sc-invite-title"
      className="sc-invite-mode"
      title={t('session.create.inviteMode.title')}
      hint={t('session.create.inviteMode.subtitle')}
    >
      <div className="sc-choices" role="radiogroup" aria-labelledby="sc-invite-title">
        {option('friends', t('session.create.inviteMode.friendsLabel'), t('session.create.inviteMode.friendsHint'))}
        {option('channel', t('session.create.inviteMode.channelLabel'), t('session.create.inviteMode.channelHint'))}
      </div>
    </StepCard>
  );
}

export interface ChannelPickerProps {
  saved: SavedChannel[];
  guilds: DiscordGuild[];
  channels: DiscordChannel[];
  guildId: string;
  channelId: string;
  onChange: (guildId: string, channelId: string) => void;
}

export function ChannelPicker({ saved, guilds, channels, guildId, channelId, onChange }: ChannelPickerProps) {
  const { t } = useTranslation();
  const recent = saved.find((s) => s.guildId === guildId && s.channelId === channelId);
  return (
    <StepCard
      id="sc-channel-title"
      className="sc-channel-picker"
      title={t('session.create.discord.channelSectionTitle')}
      hint={t('session.create.discord.channelSectionHint')}
    >
      <div className="sc-fields">
        {saved.length > 0 && (
          <Field classes={SESSION_FIELD} label={t('session.create.discord.recentChannels')}>
            <select
              value={recent?.id ?? ''}
              onChange={(e) => {
                const s = saved.find((x) => x.id === e.target.value);
                onChange(s?.guildId ?? '', s?.channelId ?? '');
              }}
            >
              <option value="">{t('session.create.discord.channelEmpty')}</option>
              {saved.map((s) => (
                <option key={s.id} value={s.id}>
                  {`${s.guildName} / #${s.channelName}`}
                </option>
              ))}
            </select>
          </Field>
        )}
        <Field classes={SESSION_FIELD} label={t('session.create.discord.serverRequired')}>
          <select value={guildId} onChange={(e) => onChange(e.target.value, '')}>
            <option value="">{t('session.create.discord.serverPick')}</option>
            {guilds.map((g) => (
              <option key={g.id} value={g.id} disabled={!g.botPresent}>
                {g.botPresent ? g.name : `${g.name}${t('session.create.discord.addBotSuffix')}`}
              </option>
            ))}
          </select>
        </Field>
        <Field classes={SESSION_FIELD} label={t('session.create.discord.channelRequired')}>
          <select value={channelId} disabled={guildId === ''} onChange={(e) => onChange(guildId, e.target.value)}>
            <option value="">{t('session.create.discord.channelEmpty')}</option>
            {channels.map((c) => (
              <option key={c.id} value={c.id}>
                {`#${c.name}`}
              </option>
            ))}
          </select>
        </Field>
      </div>
      <p className="sc-footnote">{t('session.create.discord.footerChannel')}</p>
    </StepCard>
  );
}

export function DiscordConnectBox({
  connecting,
  error,
  onConnect,
}: {
  connecting: boolean;
  error: string | null;
  onConnect: () => void;
}) {
  const { t } = useTranslation();
  return (
    <div className="sc-connect" role="group" aria-label={t('session.create.discord.unlinkedIntro')}>
      <p className="sc-connect-intro">{t('session.create.discord.unlinkedIntro')}</p>
      <p className="sc-hint">{t('session.create.discord.unlinkedHint')}</p>
      <p className="sc-connect-actions">
        <button type="button" className="sc-button sc-button-discord" disabled={connecting} onClick={onConnect}>
          {connecting ? t('common.connectingEllipsis') : t('discord.sessionCreate.connect')}
        </button>
        <span aria-hidden="true"> · </span>
        <ShellSafeLink href="/account/" className="sc-link">
          {t('session.create.discord.accountSettings')}
        </ShellSafeLink>
      </p>
      <ErrorText text={error} />
    </div>
  );
}
