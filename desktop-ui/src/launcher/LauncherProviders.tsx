// The launcher's two providers: which tab (and client route) is shown, and how far the warm-up is.
import { useEffect, useMemo, useState, type ReactNode } from 'react';

import { LauncherTabContext, LauncherWarmContext, type LauncherTabValue, type LauncherWarmValue } from '../components/launcherContexts';
import { startLauncherWarm } from '../library/warm';
import {
  LAUNCHER_TAB_HREFS,
  launcherClientRouteFromLocation,
  pathnameToLauncherTab,
  type LauncherClientRoute,
  type LauncherTab,
} from '../navigation/hrefs';
import { registerLauncherClientRouteNav, registerLauncherTabNav, tryNavigateLauncherTab } from '../navigation/navigate';
import { isShellWebview } from '../shell/bridge';
import { preloadLauncherViews } from './tabViews';

const nextFrames = (n: number, fn: () => void): (() => void) => {
  let id = 0;
  const step = (left: number) => {
    id = requestAnimationFrame(() => (left <= 1 ? fn() : step(left - 1)));
  };
  step(n);
  return () => cancelAnimationFrame(id);
};

export function LauncherTabProvider({ children }: { children: ReactNode }) {
  const shell = isShellWebview();
  const [activeTab, setTab] = useState<LauncherTab>(() => pathnameToLauncherTab(window.location.pathname));
  const [clientRoute, setClientRoute] = useState<LauncherClientRoute | undefined>(() =>
    launcherClientRouteFromLocation(window.location.pathname, window.location.search),
  );

  useEffect(() => {
    if (!shell) return;
    const offTab = registerLauncherTabNav((tab) => {
      setTab(tab);
      setClientRoute(undefined);
    });
    const offRoute = registerLauncherClientRouteNav(setClientRoute);
    const onPop = () => {
      setTab(pathnameToLauncherTab(window.location.pathname));
      setClientRoute(launcherClientRouteFromLocation(window.location.pathname, window.location.search));
    };
    window.addEventListener('popstate', onPop);
    return () => {
      offTab();
      offRoute();
      window.removeEventListener('popstate', onPop);
    };
  }, [shell]);

  const value = useMemo<LauncherTabValue>(
    () => ({
      activeTab,
      setActiveTab: (tab) => {
        // Leaving a client route puts the tab back in the address, so that "Refresh" and Back
        // know what is shown; between tabs the address stays as it is.
        if (clientRoute && tryNavigateLauncherTab(LAUNCHER_TAB_HREFS[tab])) return;
        setTab(tab);
        setClientRoute(undefined);
      },
      useClientTabs: shell,
      clientRoute,
      setClientRoute,
    }),
    [activeTab, clientRoute, shell],
  );
  return <LauncherTabContext.Provider value={value}>{children}</LauncherTabContext.Provider>;
}

export function LauncherWarmProvider({ userId, children }: { userId: string | null; children: ReactNode }) {
  const [cacheReady, setCacheReady] = useState(false);
  const [allTabsMounted, setAllTabsMounted] = useState(false);
  const [revealed, setRevealed] = useState(false);

  useEffect(() => {
    setCacheReady(false);
    setAllTabsMounted(false);
    setRevealed(false);
    if (!userId) return;
    let cancelled = false;
    let cancelFrames = () => {};
    // Inside the shell every tab is mounted under the warm-up's overlay: their views load meanwhile.
    const views = isShellWebview() ? preloadLauncherViews() : null;
    startLauncherWarm(userId).then(async () => {
      if (cancelled) return;
      setCacheReady(true);
      if (views) {
        await views;
        if (cancelled) return;
        setAllTabsMounted(true);
        cancelFrames = nextFrames(2, () => {
          if (!cancelled) setRevealed(true);
        });
      } else {
        setRevealed(true);
      }
    });
    return () => {
      cancelled = true;
      cancelFrames();
    };
  }, [userId]);

  const value = useMemo<LauncherWarmValue>(
    () => ({ cacheReady, allTabsMounted, shellReady: cacheReady && revealed }),
    [cacheReady, allTabsMounted, revealed],
  );
  return <LauncherWarmContext.Provider value={value}>{children}</LauncherWarmContext.Provider>;
}
