import { useEffect, useState, type FormEvent } from 'react';

import { api, formatAuthFormApiError } from '../../api';
import { useAuth } from '../../auth/AuthState';
import { removeKey, writeKey } from '../../auth/storage';
import { TextField } from '../../components/Field';
import { LauncherBootScreen } from '../../components/LauncherBootScreen';
import { useDiscordOAuthAvailable } from '../../oauth/hostedConfig';
import { PENDING_ONBOARDING_STORAGE_KEY, startOnboarding } from '../../onboarding/onboardingState';
import { AUTH_FIELD, AuthFormDivider, AuthFormShell, AuthNotice, AuthLegalNotice, DiscordSignInButton, PasswordStrengthMeter } from '../components';
import { AUTH_PASSWORD_MAX_LENGTH, AUTH_PASSWORD_MIN_LENGTH, passwordMeetsPolicy } from '../passwordPolicy';
import '../../i18n/texts/auth';
import { translate as t } from '../../i18n/translate';
import { FormSubmit } from './FormSubmit';
import { useCaptchaRule, useDiscordSignIn, useSignedInRedirect } from './formHooks';

const MIN_INVITE_LENGTH = 20;

type Fields = 'displayName' | 'email' | 'password' | 'confirm';

export default function RegisterPage() {
  const auth = useAuth();
  const boot = useSignedInRedirect(true);
  const discordAvailable = useDiscordOAuthAvailable();
  const captcha = useCaptchaRule();
  const [values, setValues] = useState<Record<Fields, string>>({ displayName: '', email: '', password: '', confirm: '' });
  const [errors, setErrors] = useState<Partial<Record<Fields, string>>>({});
  const [formError, setFormError] = useState<string | null>(null);
  const [submitting, setSubmitting] = useState(false);
  const discord = useDiscordSignIn(setFormError);
  const [invite, setInvite] = useState<{ token: string | null; emailLocked: boolean; hint: string | null }>({ token: null, emailLocked: false, hint: null });
  const [confirmation, setConfirmation] = useState<string | null>(null);

  useEffect(() => {
    const raw = (new URLSearchParams(window.location.search).get('invite') ?? '').trim();
    if (raw.length < MIN_INVITE_LENGTH) return;
    let live = true;
    api.get<{ invitedEmail?: string }>('/friends/email-invite/validate', { params: { token: raw } }).then(
      (r) => {
        if (!live) return;
        const invited = typeof r.data?.invitedEmail === 'string' ? r.data.invitedEmail : '';
        setValues((v) => ({ ...v, email: invited || v.email }));
        setInvite({ token: raw, emailLocked: invited !== '', hint: t('auth.register.inviteHintPrefilled') });
      },
      () => { if (live) setInvite({ token: null, emailLocked: false, hint: t('auth.register.inviteInvalid') }); },
    );
    return () => { live = false; };
  }, []);

  if (boot) return <LauncherBootScreen message={t(boot)} />;

  if (confirmation !== null) {
    return (
      <AuthNotice
        title={t('auth.register.confirmEmailTitle')}
        subtitle={confirmation}
        body={t('auth.register.confirmEmailBody')}
        link={{ href: '/login/', label: t('auth.register.confirmEmailBackToLogin') }}
      />
    );
  }

  const edit = (f: Fields) => (v: string) => {
    setValues((s) => ({ ...s, [f]: v }));
    setErrors((e) => ({ ...e, [f]: undefined }));
    setFormError(null);
  };

  async function submit(ev: FormEvent) {
    ev.preventDefault();
    setFormError(null);
    const errs: Partial<Record<Fields, string>> = {};
    if (values.displayName.trim().length < 2) errs.displayName = t('auth.errors.displayNameMin');
    if (!values.email.trim()) errs.email = t('auth.errors.enterValidEmail');
    if (!passwordMeetsPolicy(values.password)) errs.password = t('auth.register.passwordPolicy', { min: AUTH_PASSWORD_MIN_LENGTH, max: AUTH_PASSWORD_MAX_LENGTH });
    if (values.confirm !== values.password) errs.confirm = t('auth.register.passwordMismatch');
    setErrors(errs);
    if (Object.keys(errs).length) return;
    const blocked = captcha.block();
    if (blocked) return setFormError(blocked);
    setSubmitting(true);
    try {
      const answer = await auth.register(values.email.trim(), values.password, values.displayName.trim(), {
        ...(invite.token ? { friendInviteToken: invite.token } : {}),
        ...captcha.extra(),
      });
      if (answer.needsEmailConfirmation) {
        setConfirmation(answer.message || t('auth.register.confirmEmailBody'));
        return;
      }
      startOnboarding();
    } catch (e) {
      setFormError(formatAuthFormApiError(e, t('auth.register.createFailed')));
      captcha.renew();
    } finally {
      setSubmitting(false);
    }
  }

  const discordSignUp = () =>
    discord.start(
      async () => {
        writeKey(PENDING_ONBOARDING_STORAGE_KEY, '1', 'session');
        await auth.loginWithDiscord(invite.token ? { friendInviteToken: invite.token } : {});
        startOnboarding();
      },
      // Only a sign-up that left for the callback page still has its onboarding to start; here it
      // has started or the sign-up failed, so a later Discord sign-in must not start it again.
      () => removeKey(PENDING_ONBOARDING_STORAGE_KEY, 'session'),
    );

  return (
    <AuthFormShell
      title={t('auth.register.title')}
      subtitle={t('auth.register.subtitle')}
      footer={<>{t('auth.register.hasAccount')} <a className="auth-link" href="/login/">{t('auth.register.signIn')}</a></>}
    >
      {invite.hint && <p className="auth-hint" role="status">{invite.hint}</p>}
      {discordAvailable && (
        <>
          <DiscordSignInButton label={t('auth.register.discordSignUp')} loading={discord.busy} disabled={submitting} onClick={() => void discordSignUp()} />
          <AuthFormDivider />
        </>
      )}
      <form onSubmit={(e) => void submit(e)} noValidate>
        <TextField classes={AUTH_FIELD} id="reg-name" label={t('auth.register.displayName')} type="text" maxLength={64} autoComplete="nickname" value={values.displayName} onChange={edit('displayName')} error={errors.displayName} />
        <TextField classes={AUTH_FIELD} id="reg-email" label={t('auth.register.email')} type="email" autoComplete="email" readOnly={invite.emailLocked} value={values.email} onChange={edit('email')} error={errors.email} />
        <TextField classes={AUTH_FIELD} id="reg-password" label={t('auth.register.password')} toggle maxLength={AUTH_PASSWORD_MAX_LENGTH} autoComplete="new-password" value={values.password} onChange={edit('password')} error={errors.password} />
        <PasswordStrengthMeter password={values.password} />
        <TextField classes={AUTH_FIELD} id="reg-confirm" label={t('auth.register.confirmPassword')} toggle maxLength={AUTH_PASSWORD_MAX_LENGTH} autoComplete="new-password" value={values.confirm} onChange={edit('confirm')} error={errors.confirm} />
        <FormSubmit captcha={captcha} formError={formError} submitting={submitting} label={t('auth.register.signUp')} pendingLabel={t('auth.register.submitting')} />
      </form>
      <AuthLegalNotice action="sign up" />
    </AuthFormShell>
  );
}
