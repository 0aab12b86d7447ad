// "/": the boot screen, then to sign-in or to the launcher.
import { useEffect, useState } from 'react';

import { useAuth } from '../auth/AuthState';
import { LauncherBootScreen } from '../components/LauncherBootScreen';
import { leavingForDeepLink, startDeepLinksHandled } from '../deeplink/deepLinks';
import { NotFound } from '../frame/NotFound';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/app';
import '../i18n/texts/common';
import { startLauncherWarm } from '../library/warm';
import { pageRouter, shellRouterReplace } from '../navigation/navigate';
import { prefetchRoute } from '../navigation/prefetch';
import { isShellWebview } from '../shell/bridge';

export const BOOT_PATHS = ['/', '/index.html', '/index'];

export function BootPage() {
  const { t } = useTranslation();
  const { user, loading, sessionReady } = useAuth();
  const [message, setMessage] = useState(t('app.starting'));
  // Every path that is no page of ours is served this page: there it is the not-found page.
  const atBootPath = BOOT_PATHS.includes(window.location.pathname);

  useEffect(() => {
    if (!atBootPath) return;
    if (loading || !sessionReady) {
      setMessage(t('app.starting'));
      return;
    }
    let cancelled = false;
    // Inside the shell a link given at start may be taking the page elsewhere: its
    // navigation must not be overtaken by this redirect, so the links are read first.
    const redirect = (href: string) => {
      if (!isShellWebview()) {
        shellRouterReplace(pageRouter, href);
        return;
      }
      void startDeepLinksHandled().then(() => {
        if (cancelled || leavingForDeepLink()) return;
        shellRouterReplace(pageRouter, href);
      });
    };
    if (!user) {
      setMessage(t('common.redirecting'));
      redirect('/login/');
    } else if (isShellWebview()) {
      setMessage(t('common.redirecting'));
      prefetchRoute('/dashboard/');
      redirect('/dashboard/');
    } else {
      setMessage(t('common.loadingLibrary'));
      startLauncherWarm(user.id).then(() => {
        if (cancelled) return;
        setMessage(t('common.redirecting'));
        redirect('/dashboard/');
      });
    }
    return () => {
      cancelled = true;
    };
  }, [atBootPath, user, loading, sessionReady, t]);

  if (!atBootPath) return <NotFound />;
  return <LauncherBootScreen message={message} />;
}
