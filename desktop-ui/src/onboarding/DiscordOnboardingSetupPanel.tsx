// The two steps that let Quillmar send session invites as Discord DMs: link the account, then
// put the bot on a server the user shares with friends.
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';

import { DiscordBotInviteButton } from '../account/DiscordBotInviteButton';
import { payloadText } from '../api/payloadText';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/common';
import '../i18n/texts/onboarding';
import { connectDiscordSessionInvites } from '../oauth/links';
import { useDiscordConnection } from '../oauth/useDiscordConnection';
import type { SetupMessage } from './SetupMessageLine';

export interface DiscordOnboardingSetupPanelProps {
  /** Where a browser comes back to after the Discord link. */
  returnPath: string;
  /** The panel's messages appear in its host. */
  onMessage: (message: SetupMessage) => void;
}

function StepMark({ done }: { done: boolean }) {
  const { t } = useTranslation();
  return (
    <span className={`discord-setup__mark${done ? ' discord-setup__mark--done' : ''}`} aria-hidden={!done}>
      {done ? <span aria-label={t('common.done')}>✓</span> : null}
    </span>
  );
}

export function DiscordOnboardingSetupPanel({ returnPath, onMessage }: DiscordOnboardingSetupPanelProps) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const discord = useDiscordConnection();
  const [connecting, setConnecting] = useState(false);
  const [botAdded, setBotAdded] = useState(false);

  if (!discord.configured) return null;
  const linked = discord.status?.linked === true;
  const botDone = linked && botAdded;

  const globalName = payloadText(discord.status?.discordGlobalName);
  const username = payloadText(discord.status?.discordUsername);
  // A status without either name would read "Connected as" and nothing: then the done mark says it.
  const connectedAs =
    globalName || username
      ? t('onboarding.discord.connectedAs', { name: globalName || username, username: username ? ` (@${username})` : '' })
      : null;

  const connect = async () => {
    setConnecting(true);
    try {
      const result = await connectDiscordSessionInvites(qc, returnPath);
      if (!result.ok) onMessage({ text: result.message, ok: false });
      else if (result.linked) {
        await discord.refresh();
        onMessage({ text: t('onboarding.discord.connected'), ok: true });
      } else if (!result.navigatedAway) onMessage({ text: t('onboarding.discord.incomplete'), ok: false });
    } catch {
      onMessage({ text: t('onboarding.discord.incomplete'), ok: false });
    } finally {
      setConnecting(false);
    }
  };

  return (
    <section className="discord-setup" aria-labelledby="discord-setup-title">
      <h3 id="discord-setup-title" className="discord-setup__title">
        {t('onboarding.discord.setupTitle')}
      </h3>
      <p className="discord-setup__hint">{t('onboarding.discord.setupHint')}</p>
      <ol className="discord-setup__steps">
        <li className="discord-setup__step" data-done={linked || undefined}>
          <StepMark done={linked} />
          <div className="discord-setup__body">
            <p className="discord-setup__step-title">{t('onboarding.discord.stepLinkTitle')}</p>
            {discord.loading ? (
              <p className="discord-setup__muted">{t('common.loading')}</p>
            ) : linked ? (
              connectedAs && <p className="discord-setup__muted">{connectedAs}</p>
            ) : (
              <button type="button" className="button button--small" disabled={connecting} onClick={() => void connect()}>
                {connecting ? t('common.connectingEllipsis') : t('onboarding.discord.connect')}
              </button>
            )}
          </div>
        </li>
        <li className="discord-setup__step" data-done={botDone || undefined}>
          <StepMark done={botDone} />
          <div className="discord-setup__body">
            <p className="discord-setup__step-title">{t('onboarding.discord.stepBotTitle')}</p>
            <p className="discord-setup__muted">{t('onboarding.discord.stepBotBody')}</p>
            {linked ? (
              <div className="discord-setup__actions">
                <DiscordBotInviteButton variant="outline" size="small" onOpened={() => setBotAdded(true)} />
                {!botDone && (
                  <button type="button" className="link-button" onClick={() => setBotAdded(true)}>
                    {t('onboarding.discord.stepBotConfirm')}
                  </button>
                )}
              </div>
            ) : (
              <p className="discord-setup__muted">{t('onboarding.discord.stepBotLocked')}</p>
            )}
          </div>
        </li>
      </ol>
    </section>
  );
}
