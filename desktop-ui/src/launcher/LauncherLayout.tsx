// The launcher around every tab page: guard, warm-up, sidebar, header and the tab panels.
// Inside the shell the first launcher page stays mounted and every tab switches in place.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, type ReactNode } from 'react';

import { useAuth } from '../auth/AuthState';
import { LauncherBootScreen } from '../components/LauncherBootScreen';
import { RightRailDrawerProvider, useCompactLauncherShell, useLauncherWarm } from '../components/launcherContexts';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/common';
import { UnreadNotificationsWatcher } from '../notifications/NotificationBell';
import { SessionStartingSoonWatcher } from '../notifications/SessionStartingSoonWatcher';
import { OnboardingWizard } from '../onboarding/OnboardingWizard';
import { PlaySessionTracker } from '../playSession/PlaySessionTracker';
import { RealtimeStreamListener } from '../realtime/RealtimeStreamListener';
import { SocialDock, SocialRail } from '../social/SocialRail';
import { LauncherGuard } from './LauncherGuard';
import { LauncherHeader } from './LauncherHeader';
import { LauncherMain } from './LauncherMain';
import { LauncherTabProvider, LauncherWarmProvider } from './LauncherProviders';
import { LauncherSidebar } from './LauncherSidebar';
import { OfflineNotice } from './OfflineNotice';
import { prefetchLauncher } from './prefetch';
import { SocialSheet } from './SocialSheet';
import './LauncherLayout.css';

function LauncherBody({ children }: { children: ReactNode }) {
  const { t } = useTranslation();
  const { shellReady } = useLauncherWarm();
  const compact = useCompactLauncherShell();
  return (
    <div className="launcher">
      {!shellReady && (
        <div className="launcher__overlay">
          <LauncherBootScreen message={t('common.loadingLibrary')} />
        </div>
      )}
      <div className={`launcher__frame${shellReady ? '' : ' launcher__frame--hidden'}`} aria-hidden={shellReady ? undefined : true}>
        <RightRailDrawerProvider>
          <LauncherSidebar />
          <div className="launcher__column">
            <LauncherHeader />
            <OfflineNotice />
            <PlaySessionTracker />
            <div className="launcher__row">
              <LauncherMain>{children}</LauncherMain>
              {!compact && (
                <aside className="launcher__rail">
                  <SocialRail />
                </aside>
              )}
            </div>
            {compact && <SocialDock />}
          </div>
          <SocialSheet />
        </RightRailDrawerProvider>
      </div>
    </div>
  );
}

export function LauncherLayout({ children }: { children?: ReactNode }) {
  const { user, sessionReady } = useAuth();
  const queryClient = useQueryClient();
  const signedInId = sessionReady && user ? user.id : null;

  useEffect(() => {
    if (signedInId) prefetchLauncher(queryClient);
  }, [signedInId, queryClient]);

  return (
    <LauncherGuard>
      {(viewer) => (
        <LauncherTabProvider>
          <LauncherWarmProvider userId={signedInId}>
            <RealtimeStreamListener userId={signedInId} />
            {sessionReady && <UnreadNotificationsWatcher />}
            {sessionReady && <SessionStartingSoonWatcher userId={viewer.id} />}
            <LauncherBody>{children}</LauncherBody>
            {sessionReady && <OnboardingWizard />}
          </LauncherWarmProvider>
        </LauncherTabProvider>
      )}
    </LauncherGuard>
  );
}
