// The launcher's state that the screens inside it read: the tab and route shown, how far the
// warm-up is, the right-rail drawer and the compact layout. The launcher provides them; the
// contexts live down here so that the features reading them need nothing of the launcher.
import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';

import type { LauncherClientRoute, LauncherTab } from '../navigation/hrefs';

export interface LauncherTabValue {
  activeTab: LauncherTab;
  setActiveTab(tab: LauncherTab): void;
  useClientTabs: boolean;
  clientRoute: LauncherClientRoute | undefined;
  setClientRoute(route: LauncherClientRoute | undefined): void;
}

export const LauncherTabContext = createContext<LauncherTabValue | null>(null);

export function useLauncherTab(): LauncherTabValue {
  const ctx = useContext(LauncherTabContext);
  if (!ctx) throw new Error('useLauncherTab must be used within LauncherTabProvider');
  return ctx;
}

export interface LauncherWarmValue {
  cacheReady: boolean;
  allTabsMounted: boolean;
  shellReady: boolean;
}

export const LauncherWarmContext = createContext<LauncherWarmValue | null>(null);

export function useLauncherWarm(): LauncherWarmValue {
  return useContext(LauncherWarmContext) ?? { cacheReady: true, allTabsMounted: false, shellReady: true };
}

interface DrawerValue {
  open: boolean;
  setOpen(open: boolean): void;
  toggle(): void;
}

const DrawerContext = createContext<DrawerValue | null>(null);

export function RightRailDrawerProvider({ children }: { children: ReactNode }) {
  const [open, setOpen] = useState(false);
  const toggle = useCallback(() => setOpen((o) => !o), []);
  const value = useMemo(() => ({ open, setOpen, toggle }), [open, toggle]);
  return <DrawerContext.Provider value={value}>{children}</DrawerContext.Provider>;
}

export function useRightRailDrawer(): DrawerValue {
  const ctx = useContext(DrawerContext);
  if (!ctx) throw new Error('useRightRailDrawer must be used within RightRailDrawerProvider');
  return ctx;
}

const COMPACT_QUERY = '(max-width: 1279px), (orientation: portrait)';

export function useCompactLauncherShell(): boolean {
  const [compact, setCompact] = useState(() =>
    typeof window !== 'undefined' && typeof window.matchMedia === 'function' ? window.matchMedia(COMPACT_QUERY).matches : false,
  );
  useEffect(() => {
    if (typeof window.matchMedia !== 'function') return;
    const mq = window.matchMedia(COMPACT_QUERY);
    const onChange = () => setCompact(mq.matches);
    onChange();
    mq.addEventListener('change', onChange);
    return () => mq.removeEventListener('change', onChange);
  }, []);
  return compact;
}
