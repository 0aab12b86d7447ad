import { useState, type FormEvent } from 'react';

import { api, getApiErrorMessage } from '../../api';
import { TextField } from '../../components/Field';
import { AUTH_FIELD, AuthFormShell, AuthNotice } from '../components';
import '../../i18n/texts/auth';
import { translate as t } from '../../i18n/translate';
import { FormSubmit } from './FormSubmit';
import { useCaptchaRule } from './formHooks';

export default function ForgotPasswordPage() {
  const captcha = useCaptchaRule();
  const [email, setEmail] = useState('');
  const [fieldError, setFieldError] = useState<string | null>(null);
  const [formError, setFormError] = useState<string | null>(null);
  const [submitting, setSubmitting] = useState(false);
  const [done, setDone] = useState(false);

  if (done) {
    return (
      <AuthNotice
        title={t('auth.forgotPassword.doneTitle')}
        body={t('auth.forgotPassword.doneBody')}
        link={{ href: '/login/', label: t('auth.forgotPassword.backToSignIn') }}
      />
    );
  }

  async function submit(ev: FormEvent) {
    ev.preventDefault();
    setFieldError(null);
    setFormError(null);
    if (!email.trim()) return setFieldError(t('auth.errors.enterEmail'));
    const blocked = captcha.block();
    if (blocked) return setFormError(blocked);
    setSubmitting(true);
    try {
      await api.post('/auth/forgot-password', { email: email.trim(), ...captcha.extra() });
      setDone(true);
    } catch (e) {
      setFormError(getApiErrorMessage(e, t('auth.errors.forgotPasswordFailed')));
      captcha.renew();
    } finally {
      setSubmitting(false);
    }
  }

  return (
    <AuthFormShell title={t('auth.forgotPassword.title')} subtitle={t('auth.forgotPassword.subtitle')} footer={<a className="auth-link" href="/login/">{t('auth.forgotPassword.backToSignIn')}</a>}>
      <form onSubmit={(e) => void submit(e)} noValidate>
        <TextField classes={AUTH_FIELD} id="forgot-email" label={t('auth.forgotPassword.email')} type="email" autoComplete="email" value={email} onChange={(v) => { setEmail(v); setFieldError(null); setFormError(null); }} error={fieldError} />
        <FormSubmit captcha={captcha} formError={formError} submitting={submitting} label={t('auth.forgotPassword.submit')} pendingLabel={t('auth.forgotPassword.submitting')} />
      </form>
    </AuthFormShell>
  );
}
