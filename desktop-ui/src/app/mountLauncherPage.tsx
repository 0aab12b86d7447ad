// The root of a launcher page (a tab, or session creation): the page's entry hands over the view it
// imports, so that one never waits; inside the shell the other views load from the start; the
// content goes into the launcher's layout.
import type { ComponentType, ReactNode } from 'react';

import { LauncherLayout } from '../launcher/LauncherLayout';
import { preloadLauncherViewsInShell } from '../launcher/tabViews';
import { mountPage } from './mount';

export function mountLauncherPage<P extends object>(
  view: { provide: (page: ComponentType<P>) => void },
  page: ComponentType<P>,
  content: ReactNode,
): void {
  view.provide(page);
  preloadLauncherViewsInShell();
  mountPage(<LauncherLayout>{content}</LauncherLayout>);
}
