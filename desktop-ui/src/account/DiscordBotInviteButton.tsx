// Opens the service's invite page for the Quillmar bot in the system browser.
import { useState } from 'react';

import { api } from '../api';
import { openUrlInSystemBrowser } from '../frame/openUrl';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/account';
import '../i18n/texts/common';
import { SectionMessage } from './SectionMessage';
import './DiscordBotInviteButton.css';

export interface DiscordBotInviteButtonProps {
  variant?: 'primary' | 'outline';
  size?: 'default' | 'small';
  /** Called once the invite page was handed to the browser. */
  onOpened?: () => void;
}

/** The invite address comes from the service: only a web address is opened, never a script URL. */
function isWebUrl(url: unknown): url is string {
  return typeof url === 'string' && /^https?:\/\/\S+$/i.test(url.trim());
}

export function DiscordBotInviteButton({ variant = 'primary', size = 'default', onOpened }: DiscordBotInviteButtonProps) {
  const { t } = useTranslation();
  const [opening, setOpening] = useState(false);
  const [failed, setFailed] = useState(false);

  const open = async () => {
    setOpening(true);
    setFailed(false);
    try {
      const res = await api.get<{ url?: unknown }>('/discord/bot-invite');
      const url = res.data?.url;
      if (!isWebUrl(url)) throw new Error('no bot invite address');
      await openUrlInSystemBrowser(url.trim());
      onOpened?.();
    } catch {
      setFailed(true);
    } finally {
      setOpening(false);
    }
  };

  const classes = ['button', variant === 'outline' ? 'button--outline' : '', size === 'small' ? 'button--small' : ''].filter(Boolean).join(' ');
  return (
    <div className="discord-bot-invite">
      <button type="button" className={classes} disabled={opening} onClick={() => void open()}>
        {opening ? t('common.opening') : t('account.discord.botInvite')}
      </button>
      {failed && <SectionMessage message={{ text: t('account.discord.botInviteLoadFailed'), ok: false }} />}
    </div>
  );
}
