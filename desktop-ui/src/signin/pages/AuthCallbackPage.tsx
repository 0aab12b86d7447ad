import { useEffect, useRef, useState } from 'react';

import { formatAuthFormApiError } from '../../api';
import { useAuth } from '../../auth/AuthState';
import { readKey, removeKey } from '../../auth/storage';
import { LauncherBootScreen } from '../../components/LauncherBootScreen';
import { pageRouter, shellRouterReplace } from '../../navigation/navigate';
import { completeDiscordOAuthFromCallbackUrl, FRIEND_INVITE_STORAGE_KEY } from '../../oauth/discord';
import { OAUTH_FLOW_STORAGE_KEY } from '../../oauth/pkce';
import { getOnboardingStep, PENDING_ONBOARDING_STORAGE_KEY, startOnboarding } from '../../onboarding/onboardingState';
import { isShellWebview } from '../../shell/bridge';
import { AuthFormShell } from '../components';
import '../../i18n/texts/app';
import '../../i18n/texts/auth';
import { translate as t } from '../../i18n/translate';

export default function AuthCallbackPage() {
  const auth = useAuth();
  const [error, setError] = useState<string | null>(null);
  const started = useRef(false);

  useEffect(() => {
    if (started.current) return;
    started.current = true;
    const href = window.location.href;
    const invite = (new URL(href).searchParams.get('friendInvite') ?? '').trim() || (readKey(FRIEND_INVITE_STORAGE_KEY, 'session') ?? '').trim();
    removeKey(FRIEND_INVITE_STORAGE_KEY, 'session');
    // Only a flow this session started may finish here; inside the shell the result comes through
    // the sign-in window instead, so a crafted link cannot sign anyone into another account.
    const flowStarted = !isShellWebview() && readKey(OAUTH_FLOW_STORAGE_KEY, 'session') === '1';
    removeKey(OAUTH_FLOW_STORAGE_KEY, 'session');
    // Tokens must not linger in the address bar or history, whatever happens next.
    window.history.replaceState(window.history.state, '', window.location.pathname);
    void (async () => {
      try {
        if (!flowStarted) throw new Error(t('auth.discord.oauth.noAuthorizationData'));
        const answer = await completeDiscordOAuthFromCallbackUrl(href, invite ? { friendInviteToken: invite } : {});
        await auth.applyOAuthSession(answer);
        if (readKey(PENDING_ONBOARDING_STORAGE_KEY, 'session') === '1') {
          removeKey(PENDING_ONBOARDING_STORAGE_KEY, 'session');
          if (getOnboardingStep() !== 'done') startOnboarding();
        }
        shellRouterReplace(pageRouter, '/dashboard/');
      } catch (e) {
        setError(formatAuthFormApiError(e, t('auth.errors.discordSignInFailed')));
      }
    })();
  }, [auth]);

  if (error === null) return <LauncherBootScreen message={t('app.completingDiscordSignIn')} />;
  const title = t('auth.errors.discordSignInFailed');
  return (
    <AuthFormShell title={title}>
      {/* The fallback text is the title already; say it once. */}
      {error !== title && <p className="form-error" role="alert">{error}</p>}
      <a className="auth-link" href="/login/">{t('auth.register.confirmEmailBackToLogin')}</a>
    </AuthFormShell>
  );
}
