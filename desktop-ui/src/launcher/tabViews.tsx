// The view of each tab and of session creation, each in a chunk of its own: a launcher page's entry
// imports its own view and hands it over (provide), so the page carries that one up front and
// shows it at once, and carries the others not at all. Inside the shell the launcher shows every
// tab in place, so it loads the other views from the page's start (preloadLauncherViewsInShell),
// and they are there when the warm-up mounts them. A view still loading shows the loading line of a
// signed-in page.
import { createElement, lazy, Suspense, useState, type ComponentType, type ReactNode } from 'react';

import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/common';
import type { LauncherTab } from '../navigation/hrefs';
import { isShellWebview } from '../shell/bridge';
import { SignedInPage } from '../social/SignedInPage';

/**
 * A view loaded on its first render, or ahead of it by preload(); once loaded it renders at once.
 * A page hands over the view its entry imports with provide(), so that one never waits.
 */
export function loadedView<P extends object>(load: () => Promise<ComponentType<P>>) {
  let loaded: ComponentType<P> | undefined;
  let loading: Promise<void> | undefined;
  const preload = () => (loading ??= load().then((view) => void (loaded = view)));
  const provide = (view: ComponentType<P>) => {
    loaded = view;
    loading = Promise.resolve();
  };
  const Lazy = lazy(async () => {
    await preload();
    return { default: loaded as ComponentType<P> };
  });
  function View(props: P) {
    // Chosen once per mount: putting the loaded view in the place of the lazy one would remount it.
    const [shown] = useState<ComponentType<P> | typeof Lazy>(() => loaded ?? Lazy);
    return createElement(shown, props);
  }
  return Object.assign(View, { preload, provide });
}

export const LAUNCHER_VIEWS = {
  dashboard: loadedView(async () => (await import('../library/screens/DashboardBody')).DashboardPage),
  games: loadedView(async () => (await import('../library/screens/GamesLibraryPage')).GamesLibraryPage),
  friends: loadedView(async () => (await import('../social/FriendsPage')).FriendsPage),
  sessions: loadedView(async () => (await import('../sessions/SessionsPage')).SessionsPage),
  account: loadedView(async () => (await import('../account/AccountPage')).AccountPage),
  sessionCreate: loadedView(async () => (await import('./SessionCreateView')).SessionCreateView),
};
const { dashboard, games, friends: FriendsPage, sessions: SessionsPage, account } = LAUNCHER_VIEWS;

export const TAB_VIEWS: Record<LauncherTab, ComponentType> = {
  dashboard,
  games,
  friends: () => <SignedInPage render={(viewer) => <FriendsPage viewer={viewer} />} />,
  sessions: () => <SignedInPage render={(viewer) => <SessionsPage viewer={viewer} />} />,
  account,
};

/** Loads every view; settles when each has loaded or failed (a failed one fails where it renders). */
export function preloadLauncherViews(): Promise<unknown> {
  return Promise.allSettled(Object.values(LAUNCHER_VIEWS).map((view) => view.preload()));
}

/**
 * Called by a launcher page's entry before its first render: inside the shell the warm-up mounts
 * every view, so they load from the start, side by side with the page's own scripts and requests.
 */
export function preloadLauncherViewsInShell(): void {
  if (isShellWebview()) void preloadLauncherViews();
}

/** One view's own loading boundary: a view that still loads leaves the others as they are. */
export function ViewLoading({ children }: { children: ReactNode }) {
  const { t } = useTranslation();
  return <Suspense fallback={<p className="muted">{t('common.loading')}</p>}>{children}</Suspense>;
}
