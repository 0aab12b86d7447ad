import { useEffect, useState } from 'react';

import { formatAuthFormApiError } from '../../api';
import { useAuth } from '../../auth/AuthState';
import { pageRouter, shellRouterReplace } from '../../navigation/navigate';
import { ensureHostedSignInConfig } from '../../oauth/hostedConfig';
import { getOnboardingStep } from '../../onboarding/onboardingState';
import { captchaBlock, useCaptchaAuthConfig } from '../captcha';
import '../../i18n/texts/auth';
import '../../i18n/texts/common';
import { translate as t } from '../../i18n/translate';

/** The captcha state of one form: its config, the current token and the send check. */
export function useCaptchaRule() {
  const cfg = useCaptchaAuthConfig();
  const [token, setToken] = useState<string | null>(null);
  const [gateKey, setGateKey] = useState(0);
  return {
    cfg,
    token,
    setToken,
    // The widget's key: a new key puts a fresh widget in the gate.
    gateKey,
    // The service accepts a widget token only once, so after a send that failed the user passes a
    // fresh check instead of resending a spent token.
    renew: () => {
      if (!token) return;
      setToken(null);
      setGateKey((k) => k + 1);
    },
    block: () => captchaBlock(cfg, token),
    // Shown on the form before any submit when the service wants a captcha this build lacks.
    standing: cfg.misconfigured ? t('auth.errors.captchaMisconfigured') : null,
    extra: (): { captchaToken?: string } => (token ? { captchaToken: token } : {}),
  };
}

/**
 * The Discord button of a form: busy while its sign-in runs. A build without the hosted sign-in,
 * or a sign-in that fails, ends in the form's error; `settle` runs once it is over, either way.
 */
export function useDiscordSignIn(setFormError: (text: string | null) => void) {
  const [busy, setBusy] = useState(false);
  const start = async (signIn: () => Promise<void>, settle?: () => void) => {
    setFormError(null);
    setBusy(true);
    try {
      if (!(await ensureHostedSignInConfig())) {
        setFormError(t('auth.errors.discordUnavailable'));
        return;
      }
      await signIn();
    } catch (e) {
      setFormError(formatAuthFormApiError(e, t('auth.errors.discordFailed')));
    } finally {
      settle?.();
      setBusy(false);
    }
  };
  return { busy, start };
}

/** Sends a signed-in user on; gives the boot text to show meanwhile, or null to show the form. */
export function useSignedInRedirect(withOnboarding: boolean): string | null {
  const { user, loading, sessionReady } = useAuth();
  useEffect(() => {
    if (!loading && sessionReady && user) {
      shellRouterReplace(pageRouter, withOnboarding && getOnboardingStep(user.id) === 'schedule' ? '/dashboard/?onboarding=1' : '/dashboard/');
    }
  }, [loading, sessionReady, user, withOnboarding]);
  if (loading) return 'common.loading';
  if (user) return 'common.redirecting';
  if (!sessionReady) return 'common.preparingSession';
  return null;
}
