// The e-mail invitation form of the wizard's friends step and of the setup banner.
import { useQueryClient } from '@tanstack/react-query';
import { useState, type FormEvent } from 'react';

import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/onboarding';
import { sendFriendInvite } from './friendInvite';
import type { SetupMessage } from './SetupMessageLine';

export interface EmailInviteFormProps {
  /** With a heading the form is a section of its own (the wizard); without, one row of the banner's actions. */
  heading?: string;
  sendLabel: string;
  buttonClassName: string;
  /** The form's messages appear in its host. */
  onMessage: (message: SetupMessage) => void;
  onSent?: () => void;
}

export function EmailInviteForm({ heading, sendLabel, buttonClassName, onMessage, onSent }: EmailInviteFormProps) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [email, setEmail] = useState('');
  const [sending, setSending] = useState(false);

  const send = async () => {
    setSending(true);
    onMessage(null);
    const outcome = await sendFriendInvite(qc, email);
    setSending(false);
    if (outcome.ok) setEmail('');
    onMessage({ text: outcome.message, ok: outcome.ok });
    if (outcome.ok) onSent?.();
  };
  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (email.trim() !== '' && !sending) void send();
  };

  const row = (
    <>
      <input
        type="email"
        className="setup-input"
        aria-label={t('onboarding.inviteFriends.emailSection')}
        placeholder={t('onboarding.inviteFriends.emailPlaceholder')}
        value={email}
        onChange={(e) => setEmail(e.target.value)}
        autoComplete="off"
      />
      <button type="submit" className={buttonClassName} disabled={sending || email.trim() === ''}>
        {sending ? t('onboarding.inviteFriends.sending') : sendLabel}
      </button>
    </>
  );
  if (heading === undefined) {
    return (
      <form className="setup-invite__row" onSubmit={submit}>
        {row}
      </form>
    );
  }
  return (
    <form className="setup-invite" onSubmit={submit}>
      <h3 className="setup-invite__title">{heading}</h3>
      <div className="setup-invite__row">{row}</div>
    </form>
  );
}
