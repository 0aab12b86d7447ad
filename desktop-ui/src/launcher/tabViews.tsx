// The view of each tab and of session creation, each in a chunk of its own: a launcher page's entry
// imports its own view and hands it over (provide), so the page carries that one up front and
// shows it at once. Inside the shell, where the launcher switches tabs in place, another view
// loads when the user first goes to it, showing the loading line of a signed-in page meanwhile.
import { createElement, useEffect, useState, type ComponentType } from 'react';

import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/common';
import type { LauncherTab } from '../navigation/hrefs';
import { SignedInPage } from '../social/SignedInPage';

/**
 * A view loaded on its first render; once loaded, a view mounted again renders at once. A page
 * hands over the view its entry imports with provide(), so that one never waits. Plain state, not
 * a suspending lazy view: a suspended view is shown no sooner than 300 ms after its fallback.
 */
export function loadedView<P extends object>(load: () => Promise<ComponentType<P>>) {
  let loaded: ComponentType<P> | undefined;
  let loading: Promise<ComponentType<P>> | undefined;
  const provide = (view: ComponentType<P>) => void (loaded = view);
  function View(props: P) {
    const { t } = useTranslation();
    const [shown, setShown] = useState<{ view?: ComponentType<P>; error?: unknown }>(() => ({ view: loaded }));
    useEffect(() => {
      if (shown.view) return;
      let live = true;
      (loading ??= load()).then(
        (view) => {
          loaded = view;
          if (live) setShown({ view });
        },
        (error: unknown) => live && setShown({ error }),
      );
      return () => {
        live = false;
      };
    }, [shown.view]);
    // A view that cannot load fails where it would show, for the page's error screen.
    if (shown.error !== undefined) throw shown.error;
    return shown.view ? createElement(shown.view, props) : <p className="muted">{t('common.loading')}</p>;
  }
  return Object.assign(View, { provide });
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
