// "/": the boot screen, then to sign-in or to the launcher.
import { useEffect, useState } from 'react';

import { useAuth } from '../auth/AuthState';
import { LauncherBootScreen } from '../components/LauncherBootScreen';
import { useTranslation } from '../i18n/I18nProvider';
import { waitLauncherWarmReady } from '../launcher/warm';
import { pageRouter, shellRouterReplace } from '../navigation/navigate';
import { prefetchRoute } from '../navigation/prefetch';
import { isShellWebview } from '../shell/bridge';

export const BOOT_PATHS = ['/', '/index.html', '/index'];

export function BootPage() {
  const { t } = useTranslation();
  const { user, loading, sessionReady } = useAuth();
  const [message, setMessage] = useState(t('app.starting'));

  useEffect(() => {
    if (!BOOT_PATHS.includes(window.location.pathname)) return;
    if (loading || !sessionReady) {
      setMessage(t('app.starting'));
      return;
    }
    let cancelled = false;
    if (!user) {
      setMessage(t('common.redirecting'));
      shellRouterReplace(pageRouter, '/login/');
    } else if (isShellWebview()) {
      setMessage(t('common.redirecting'));
      prefetchRoute('/dashboard/');
      shellRouterReplace(pageRouter, '/dashboard/');
    } else {
      setMessage(t('common.loadingLibrary'));
      waitLauncherWarmReady(user.id).then(() => {
        if (cancelled) return;
        setMessage(t('common.redirecting'));
        shellRouterReplace(pageRouter, '/dashboard/');
      });
    }
    return () => {
      cancelled = true;
    };
  }, [user, loading, sessionReady, t]);

  return <LauncherBootScreen message={message} />;
}
