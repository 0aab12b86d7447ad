import { useState, type ReactNode } from 'react';

import { ErrorLine, type FieldClasses } from '../components/Field';
import { WEB_SITE_URL } from '../config/buildSettings';
import { openUrlInSystemBrowser } from '../frame/openUrl';
import { getPasswordCriteria, getPasswordStrengthScore, passwordStrengthLabel } from './passwordPolicy';
import '../i18n/texts/account.legal';
import '../i18n/texts/app';
import '../i18n/texts/auth';
import '../i18n/texts/common';
import { translate as t } from '../i18n/translate';
import './signin.css';

export function AuthFormShell({ title, subtitle, children, footer, bare }: { title: string; subtitle?: string; children: ReactNode; footer?: ReactNode; bare?: boolean }) {
  const body = (
    <section className="auth-form" data-page={bare ? title : undefined}>
      {!bare && <img className="auth-form__brand" src="/quillmar-logo.svg" width={128} height={41} alt={t('app.brandName')} />}
      <h1 className="auth-form__title">{title}</h1>
      {subtitle && <p className="auth-form__subtitle">{subtitle}</p>}
      <div className="auth-form__body">{children}</div>
      {footer && <div className="auth-form__footer">{footer}</div>}
    </section>
  );
  return bare ? body : <main className="auth-form-frame" data-page={title}>{body}</main>;
}

/** A page that only tells the user where things stand, with one link on from there. */
export function AuthNotice({ title, subtitle, body, link }: { title: string; subtitle?: string; body: string; link: { href: string; label: string } }) {
  return (
    <AuthFormShell title={title} subtitle={subtitle}>
      <p>{body}</p>
      <a className="auth-link" href={link.href}>{link.label}</a>
    </AuthFormShell>
  );
}

export function AuthFormDivider() {
  return (
    <div className="auth-divider" role="separator">
      <span>{t('auth.formOr')}</span>
    </div>
  );
}

export function legalPolicyUrl(kind: 'terms' | 'privacy'): string {
  return `${WEB_SITE_URL.trim().replace(/\/+$/, '')}/${kind}/`;
}

/** The policy links under a form; a page that could not be opened says so under them. */
export function AuthLegalNotice({ action }: { action: 'sign up' | 'sign in' }) {
  const [failed, setFailed] = useState(false);
  const openExternal = (url: string) => {
    setFailed(false);
    openUrlInSystemBrowser(url).catch(() => setFailed(true));
  };
  return (
    <>
      <p className="auth-legal">
        {t(action === 'sign up' ? 'auth.legal.introSignUp' : 'auth.legal.introSignIn')}{' '}
        <button type="button" className="link-button" onClick={() => openExternal(legalPolicyUrl('terms'))}>{t('account.legal.terms')}</button>{' '}
        {t('auth.legal.and')}{' '}
        <button type="button" className="link-button" onClick={() => openExternal(legalPolicyUrl('privacy'))}>{t('account.legal.privacy')}</button>.
      </p>
      <ErrorLine className="form-error auth-legal" text={failed ? t('common.somethingWentWrong') : null} />
    </>
  );
}

export function DiscordSignInButton({ label, loading, disabled, onClick }: { label?: string; loading: boolean; disabled?: boolean; onClick: () => void }) {
  return (
    <button type="button" className="discord-button" disabled={loading || disabled} aria-busy={loading || undefined} onClick={onClick}>
      {loading ? t('auth.discord.connecting') : (label ?? t('auth.discord.continue'))}
    </button>
  );
}

// Red up to "Weak", amber at "Fair", yellow at "Good", green at "Strong".
const METER_COLOURS = ['#ef4444', '#ef4444', '#f59e0b', '#eab308', '#22c55e'];

export function PasswordStrengthMeter({ password }: { password: string }) {
  const score = getPasswordStrengthScore(password);
  return (
    <div className="password-meter">
      <div className="password-meter__head">
        <span>{t('auth.passwordStrengthTitle')}</span>
        <span className="password-meter__label" data-score={score}>{passwordStrengthLabel(score)}</span>
      </div>
      <div className="password-meter__track">
        <div className="password-meter__bar" data-score={score} style={{ width: `${(score / 4) * 100}%`, background: METER_COLOURS[score] }} />
      </div>
      <ul className="password-criteria">
        {getPasswordCriteria(password).map((c) => (
          <li key={c.id} data-met={c.met ? 'true' : 'false'} className={c.met ? 'is-met' : undefined}>{c.label}</li>
        ))}
      </ul>
    </div>
  );
}

/** A text field of the sign-in forms: its label above the input, its error below it. */
export const AUTH_FIELD: FieldClasses = { field: 'field', row: 'field__row', toggle: 'field__toggle', error: 'field__error' };
