// The root of every page: caches, error screen, texts, sign-in state and dialogs around the
// frame (title bar, context menu, toasts) and the page content.
import { QueryClientProvider } from '@tanstack/react-query';
import { createContext, useState, type ReactNode } from 'react';

import { attachQuillmarApiDiagnostics } from '../api';
import { watchServiceReach } from '../api/reachability';
import { installApiAuthHooks } from '../auth/apiAuthHooks';
import { AuthProvider } from '../auth/AuthState';
import { authQueryCacheOf } from '../auth/queryCacheAdapter';
import { sessionKeeperCheck } from '../auth/refresh';
import { DeepLinkListener } from '../deeplink/DeepLinkListener';
import { ConfirmDialogProvider } from '../frame/ConfirmDialog';
import { DomReadyRecorder } from '../frame/DomReadyRecorder';
import { takeErrorScreenMark } from '../frame/errorScreenExit';
import { RenderErrorBoundary } from '../frame/RenderErrorBoundary';
import { SessionRefresher, setSessionCheck } from '../frame/SessionRefresher';
import { ShellContextMenu } from '../frame/ShellContextMenu';
import { Toaster } from '../frame/toast';
import { WindowTitleBar } from '../frame/WindowTitleBar';
import { I18nProvider } from '../i18n/I18nProvider';
import { createPageQueryClient } from '../query/client';
import { installLauncherWarmHooks } from './launcherWarmHooks';
import { runPageStartup } from './startup';

export const TOOLTIP_DELAY_MS = 300;
export const TooltipDelayContext = createContext(TOOLTIP_DELAY_MS);

export function Providers({ children }: { children: ReactNode }) {
  const [client] = useState(() => {
    const c = createPageQueryClient();
    runPageStartup(c);
    takeErrorScreenMark();
    installApiAuthHooks();
    installLauncherWarmHooks();
    attachQuillmarApiDiagnostics();
    watchServiceReach();
    setSessionCheck(sessionKeeperCheck);
    return c;
  });
  const [authCache] = useState(() => authQueryCacheOf(client));
  return (
    <QueryClientProvider client={client}>
      <RenderErrorBoundary>
        <TooltipDelayContext.Provider value={TOOLTIP_DELAY_MS}>
          <I18nProvider>
            <AuthProvider queryCache={authCache}>
              <ConfirmDialogProvider>
                <DomReadyRecorder />
                <SessionRefresher />
                <div className="page-column">
                  <DeepLinkListener />
                  <WindowTitleBar />
                  <ShellContextMenu />
                  <Toaster />
                  <Toaster theme="dark" />
                  <div className="page-content">{children}</div>
                </div>
              </ConfirmDialogProvider>
            </AuthProvider>
          </I18nProvider>
        </TooltipDelayContext.Provider>
      </RenderErrorBoundary>
    </QueryClientProvider>
  );
}
