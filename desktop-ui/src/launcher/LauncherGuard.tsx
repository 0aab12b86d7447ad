import { useEffect, type ReactNode } from 'react';

import { useAuth } from '../auth/AuthState';
import type { AuthUser } from '../auth/userCache';
import { LauncherBootScreen } from '../components/LauncherBootScreen';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/launcher';
import { pageRouter, shellRouterReplace } from '../navigation/navigate';

/**
 * The launcher is for a signed-in user: the boot screen while the sign-in state settles, the
 * sign-in page once it is known that nobody is signed in, else the launcher for the user.
 */
export function LauncherGuard({ children }: { children: (user: AuthUser) => ReactNode }) {
  const { t } = useTranslation();
  const { user, loading, sessionReady } = useAuth();

  useEffect(() => {
    if (sessionReady && !loading && !user) shellRouterReplace(pageRouter, '/login/');
  }, [sessionReady, loading, user]);

  if (!user) {
    if (!sessionReady || loading) return <LauncherBootScreen message={t('launcher.bootLoading')} />;
    return null;
  }
  return children(user);
}
