import { useEffect, useState, type FormEvent } from 'react';

import { formatAuthFormApiError } from '../../api';
import { useAuth } from '../../auth/AuthState';
import { consumeReauthMessage } from '../../auth/tokenStore';
import { TextField } from '../../components/Field';
import { LauncherBootScreen } from '../../components/LauncherBootScreen';
import { useDiscordOAuthAvailable } from '../../oauth/hostedConfig';
import { AUTH_FIELD, AuthFormDivider, AuthFormShell, AuthLegalNotice, DiscordSignInButton } from '../components';
import '../../i18n/texts/auth';
import { translate as t } from '../../i18n/translate';
import { FormSubmit } from './FormSubmit';
import { useCaptchaRule, useDiscordSignIn, useSignedInRedirect } from './formHooks';

export default function LoginPage() {
  const auth = useAuth();
  const boot = useSignedInRedirect(false);
  const discordAvailable = useDiscordOAuthAvailable();
  const captcha = useCaptchaRule();
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [errors, setErrors] = useState<{ email?: string; password?: string }>({});
  const [formError, setFormError] = useState<string | null>(null);
  const [submitting, setSubmitting] = useState(false);
  const discord = useDiscordSignIn(setFormError);

  useEffect(() => {
    const m = consumeReauthMessage();
    if (m) setFormError(m);
  }, []);

  if (boot) return <LauncherBootScreen message={t(boot)} />;

  const edit = (field: 'email' | 'password', set: (v: string) => void) => (v: string) => {
    set(v);
    setErrors((e) => ({ ...e, [field]: undefined }));
    setFormError(null);
  };

  async function submit(ev: FormEvent) {
    ev.preventDefault();
    setErrors({});
    setFormError(null);
    if (!email.trim()) return setErrors({ email: t('auth.errors.enterEmail') });
    if (!password) return setErrors({ password: t('auth.errors.enterPassword') });
    const blocked = captcha.block();
    if (blocked) return setFormError(blocked);
    setSubmitting(true);
    try {
      await auth.login(email.trim(), password, captcha.extra());
    } catch (e) {
      setFormError(formatAuthFormApiError(e, t('auth.errors.signInFailed'), { isLogin: true }));
      captcha.renew();
    } finally {
      setSubmitting(false);
    }
  }

  return (
    <AuthFormShell
      title={t('auth.login.title')}
      subtitle={t('auth.login.subtitle')}
      footer={<>{t('auth.login.noAccount')} <a className="auth-link" href="/register/">{t('auth.login.createOne')}</a></>}
    >
      {discordAvailable && (
        <>
          <DiscordSignInButton loading={discord.busy} disabled={submitting} onClick={() => void discord.start(() => auth.loginWithDiscord())} />
          <AuthFormDivider />
        </>
      )}
      <form onSubmit={(e) => void submit(e)} noValidate>
        <TextField classes={AUTH_FIELD} id="login-email" label={t('auth.login.email')} type="email" autoComplete="email" value={email} onChange={edit('email', setEmail)} error={errors.email} />
        <TextField classes={AUTH_FIELD} id="login-password" label={t('auth.login.password')} toggle autoComplete="current-password" value={password} onChange={edit('password', setPassword)} error={errors.password} />
        <div className="auth-form__aside">
          <a className="auth-link" href="/forgot-password/">{t('auth.login.forgotPassword')}</a>
        </div>
        <FormSubmit captcha={captcha} formError={formError} submitting={submitting} label={t('auth.login.submit')} pendingLabel={t('auth.login.submitting')} />
      </form>
      <AuthLegalNotice action="sign in" />
    </AuthFormShell>
  );
}
