import { useEffect, useState, type FormEvent } from 'react';

import { api, getApiErrorMessage } from '../../api';
import { TextField, type FieldClasses } from '../../components/Field';
import { LauncherBootScreen } from '../../components/LauncherBootScreen';
import { pageRouter, shellRouterReplace } from '../../navigation/navigate';
import { AuthFormShell, AuthNotice, PasswordStrengthMeter } from '../components';
import { AUTH_PASSWORD_MAX_LENGTH, passwordMeetsPolicy } from '../passwordPolicy';
import '../../i18n/texts/auth';
import '../../i18n/texts/common';
import { translate as t } from '../../i18n/translate';
import { FormSubmit } from './FormSubmit';
import { useCaptchaRule } from './formHooks';

// One button below both passwords shows or hides them: a field has no toggle, nor its row.
const PASSWORD_FIELD: FieldClasses = { field: 'field' };

/** The reset token from the address fragment; the fragment is dropped so the token leaves the address bar and history. */
function takeTokenFromFragment(): string | null {
  const hash = window.location.hash.replace(/^#/, '');
  const tok = (new URLSearchParams(hash).get('access_token') ?? '').trim();
  if (!tok) return null;
  window.history.replaceState(window.history.state, '', window.location.pathname + window.location.search);
  return tok;
}

export default function ResetPasswordPage() {
  const captcha = useCaptchaRule();
  const [token, setToken] = useState<string | null | undefined>(undefined);
  const [password, setPassword] = useState('');
  const [confirm, setConfirm] = useState('');
  const [shown, setShown] = useState(false);
  const [formError, setFormError] = useState<string | null>(null);
  const [submitting, setSubmitting] = useState(false);
  const [done, setDone] = useState(false);

  useEffect(() => {
    const read = () => setToken((prev) => takeTokenFromFragment() ?? prev ?? null);
    read();
    window.addEventListener('hashchange', read);
    return () => window.removeEventListener('hashchange', read);
  }, []);

  if (token === undefined) return <LauncherBootScreen message={t('common.loading')} />;

  if (done) {
    return (
      <AuthFormShell title={t('auth.resetPassword.doneTitle')}>
        <p>{t('auth.resetPassword.doneBody')}</p>
        <button type="button" className="button auth-submit" onClick={() => shellRouterReplace(pageRouter, '/login/')}>{t('auth.resetPassword.goToSignIn')}</button>
      </AuthFormShell>
    );
  }

  if (token === null) {
    return (
      <AuthNotice
        title={t('auth.resetPassword.waitingTitle')}
        body={t('auth.resetPassword.waitingBody')}
        link={{ href: '/forgot-password/', label: t('auth.resetPassword.requestNewLink') }}
      />
    );
  }

  async function submit(ev: FormEvent) {
    ev.preventDefault();
    setFormError(null);
    if (!token) return setFormError(t('auth.resetPassword.invalidLink'));
    if (!passwordMeetsPolicy(password)) return setFormError(t('auth.errors.passwordRequirements'));
    if (confirm !== password) return setFormError(t('auth.resetPassword.mismatch'));
    const blocked = captcha.block();
    if (blocked) return setFormError(blocked);
    setSubmitting(true);
    try {
      await api.post('/auth/reset-password', { accessToken: token, newPassword: password, ...captcha.extra() });
      setDone(true);
    } catch (e) {
      setFormError(getApiErrorMessage(e, t('auth.resetPassword.updateFailed')));
      captcha.renew();
    } finally {
      setSubmitting(false);
    }
  }

  const field = (id: string, label: string, value: string, set: (v: string) => void) => (
    <TextField classes={PASSWORD_FIELD} id={id} label={label} type={shown ? 'text' : 'password'} maxLength={AUTH_PASSWORD_MAX_LENGTH} autoComplete="new-password" value={value} onChange={(v) => { set(v); setFormError(null); }} />
  );

  return (
    <AuthFormShell title={t('auth.resetPassword.title')} subtitle={t('auth.resetPassword.subtitle')}>
      <form onSubmit={(e) => void submit(e)} noValidate>
        {field('reset-password', t('auth.resetPassword.password'), password, setPassword)}
        <PasswordStrengthMeter password={password} />
        {field('reset-confirm', t('auth.resetPassword.confirm'), confirm, setConfirm)}
        <div className="auth-form__aside">
          <button type="button" className="link-button" onClick={() => setShown((s) => !s)}>{shown ? t('auth.login.hidePassword') : t('auth.login.showPassword')}</button>
        </div>
        <FormSubmit captcha={captcha} formError={formError} submitting={submitting} label={t('auth.resetPassword.submit')} pendingLabel={t('auth.resetPassword.submitting')} />
      </form>
    </AuthFormShell>
  );
}
