// The root of every page: caches, error screen, texts, sign-in state and dialogs around the
// frame (title bar, context menu, toasts) and the page content.
import { QueryClientProvider } from '@tanstack/react-query';
import { createContext, useState, type ReactNode } from 'react';

import { runPageStartup } from '../app/startup';
import { DeepLinkListener } from '../deeplink/DeepLinkListener';
import { AuthProvider } from '../auth/AuthProvider';
import { I18nProvider } from '../i18n/I18nProvider';
import { createPageQueryClient } from '../query/client';
import { ConfirmDialogProvider } from './ConfirmDialog';
import { DomReadyRecorder } from './DomReadyRecorder';
import { RenderErrorBoundary } from './RenderErrorBoundary';
import { SessionRefresher } from './SessionRefresher';
import { ShellContextMenu } from './ShellContextMenu';
import { Toaster } from './toast';
import { WindowTitleBar } from './WindowTitleBar';

export const TOOLTIP_DELAY_MS = 300;
export const TooltipDelayContext = createContext(TOOLTIP_DELAY_MS);

export function Providers({ children }: { children: ReactNode }) {
  const [client] = useState(() => {
    const c = createPageQueryClient();
    runPageStartup(c);
    return c;
  });
  return (
    <QueryClientProvider client={client}>
      <RenderErrorBoundary>
        <TooltipDelayContext.Provider value={TOOLTIP_DELAY_MS}>
          <I18nProvider>
            <AuthProvider>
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
