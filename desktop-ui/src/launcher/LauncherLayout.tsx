// The launcher around every tab page: guard, warm-up, sidebar, header and the tab panels.
// Inside the shell the first launcher page stays mounted and every tab switches in place.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode, type RefObject } from 'react';

import { useAuth } from '../auth/AuthState';
import { Icon } from '../components/Icon';
import { LauncherBootScreen } from '../components/LauncherBootScreen';
import { DRAG_ATTR } from '../frame/dragRegion';
import { useTranslation } from '../i18n/I18nProvider';
import {
  LAUNCHER_TABS,
  LAUNCHER_TAB_HREFS,
  launcherClientRouteFromLocation,
  pathnameToLauncherTab,
  resolveSessionCreateMode,
  type LauncherClientRoute,
  type LauncherTab,
} from '../navigation/hrefs';
import {
  pageRouter,
  registerLauncherClientRouteNav,
  registerLauncherTabNav,
  shellRouterPush,
  shellRouterReplace,
} from '../navigation/navigate';
import { prefetchRoute } from '../navigation/prefetch';
import { ShellSafeLink } from '../navigation/ShellSafeLink';
import { NotificationBell, UnreadNotificationsWatcher } from '../notifications/NotificationBell';
import { SessionStartingSoonWatcher } from '../notifications/SessionStartingSoonWatcher';
import { OnboardingWizard } from '../onboarding/OnboardingWizard';
import { PlaySessionTracker } from '../playSession/PlaySessionTracker';
import { RealtimeStreamListener } from '../realtime/RealtimeStreamListener';
import { isShellWebview } from '../shell/bridge';
import { SocialDock, SocialRail } from '../social/SocialRail';
import { UpdaterButton } from '../updater/UpdaterButton';
import {
  LauncherTabContext,
  LauncherWarmContext,
  RightRailDrawerProvider,
  useCompactLauncherShell,
  useLauncherTab,
  useLauncherWarm,
  useRightRailDrawer,
  type LauncherTabValue,
  type LauncherWarmValue,
} from './contexts';
import { prefetchLauncher } from './prefetch';
import { TAB_VIEWS, SessionCreateView } from './tabViews';
import { TAB_LABEL_KEYS, TAB_TITLE_KEYS, avatarInitials, tabOfPath } from './tabs';
import { resetLauncherWarm, startLauncherWarm } from './warm';

const nextFrames = (n: number, fn: () => void): (() => void) => {
  let id = 0;
  const step = (left: number) => {
    id = requestAnimationFrame(() => (left <= 1 ? fn() : step(left - 1)));
  };
  step(n);
  return () => cancelAnimationFrame(id);
};

function LauncherTabProvider({ children }: { children: ReactNode }) {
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

function LauncherWarmProvider({ userId, children }: { userId: string | null; children: ReactNode }) {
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
    startLauncherWarm(userId).then(() => {
      if (cancelled) return;
      setCacheReady(true);
      if (isShellWebview()) {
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

function NavItem({ tab }: { tab: LauncherTab }) {
  const { t } = useTranslation();
  const { activeTab, setActiveTab, useClientTabs } = useLauncherTab();
  const href = LAUNCHER_TAB_HREFS[tab];
  const active = useClientTabs
    ? activeTab === tab
    : window.location.pathname === href || window.location.pathname.startsWith(href);
  const className = `nav-item${active ? ' nav-item--active' : ''}`;
  const label = (
    <>
      <Icon name={tab === 'account' ? 'settings' : tab} className="nav-item__icon" />
      <span>{t(TAB_LABEL_KEYS[tab])}</span>
    </>
  );
  return (
    <li>
      {useClientTabs ? (
        <button type="button" className={className} aria-current={active ? 'page' : undefined} data-tab={tab} onClick={() => setActiveTab(tab)}>
          {label}
        </button>
      ) : (
        <ShellSafeLink
          href={href}
          className={className}
          aria-current={active ? 'page' : undefined}
          data-tab={tab}
          onMouseEnter={() => prefetchRoute(href)}
          onFocus={() => prefetchRoute(href)}
        >
          {label}
        </ShellSafeLink>
      )}
    </li>
  );
}

function ProfileCard() {
  const { t } = useTranslation();
  const { user, logout } = useAuth();
  const { setActiveTab, useClientTabs } = useLauncherTab();
  // The address that failed to load: a new picture gets its own chance.
  const [failedAvatar, setFailedAvatar] = useState<string | null>(null);
  const avatar = user?.avatarUrl?.trim();
  const avatarFailed = !!avatar && failedAvatar === avatar;
  const openAccount = () => {
    if (useClientTabs) setActiveTab('account');
    else shellRouterPush(pageRouter, LAUNCHER_TAB_HREFS.account);
  };
  return (
    <div className="profile-card">
      <button type="button" className="profile-card__main" aria-label={t('nav.accountProfileAria')} onClick={openAccount}>
        {avatar && !avatarFailed ? (
          <img className="avatar" src={avatar} alt="" onError={() => setFailedAvatar(avatar)} />
        ) : (
          <span className="avatar avatar--initials">{avatarInitials(user?.displayName)}</span>
        )}
        <span className="profile-card__text">
          <span className="profile-card__name">{user?.displayName || '-'}</span>
          <span className="profile-card__status">
            <span className="status-dot" aria-hidden="true" />
            {t('nav.online')}
          </span>
        </span>
      </button>
      <button type="button" className="icon-button" aria-label={t('nav.settingsAria')} onClick={openAccount}>
        <Icon name="settings" />
      </button>
      <button
        type="button"
        className="icon-button"
        aria-label={t('nav.logoutAria')}
        onClick={async () => {
          await logout();
          resetLauncherWarm();
          shellRouterReplace(pageRouter, '/login/');
        }}
      >
        <Icon name="logout" />
      </button>
    </div>
  );
}

function LauncherSidebar() {
  const { t } = useTranslation();
  return (
    <aside className="sidebar">
      <div className="sidebar__logo" {...{ [DRAG_ATTR]: '' }}>
        <img src="/quillmar-logo.svg" width={128} height={41} alt={t('app.brandName')} />
      </div>
      <nav className="sidebar__nav" aria-label={t('nav.navigationAria')}>
        <p className="sidebar__section">{t('nav.workspaceSection')}</p>
        <ul>
          {(['dashboard', 'games', 'friends', 'sessions'] as const).map((tab) => (
            <NavItem key={tab} tab={tab} />
          ))}
        </ul>
        <p className="sidebar__section">{t('nav.accountSection')}</p>
        <ul>
          <NavItem tab="account" />
        </ul>
      </nav>
      <ProfileCard />
    </aside>
  );
}

function LauncherHeader() {
  const { t } = useTranslation();
  const { activeTab, useClientTabs } = useLauncherTab();
  const compact = useCompactLauncherShell();
  const drawer = useRightRailDrawer();
  const tab = useClientTabs ? activeTab : tabOfPath(window.location.pathname);
  const title = tab ? t(TAB_TITLE_KEYS[tab]) : t('app.brandName');
  return (
    <header className="launcher-header">
      <div className="launcher-header__title" {...{ [DRAG_ATTR]: '' }}>
        <h1>{title}</h1>
      </div>
      <div className="launcher-header__actions">
        {compact && (
          <button
            type="button"
            className="icon-button"
            aria-label={t('shell.friendsSessionsPanel')}
            aria-expanded={drawer.open}
            aria-controls="launcher-social-sheet"
            onClick={drawer.toggle}
          >
            <Icon name="panel" />
          </button>
        )}
        <span className="launcher-header__divider" aria-hidden="true" />
        <NotificationBell />
        <UpdaterButton />
      </div>
    </header>
  );
}

function LauncherTabPanels() {
  const { activeTab } = useLauncherTab();
  const { allTabsMounted } = useLauncherWarm();
  const tabs = allTabsMounted ? LAUNCHER_TABS : [activeTab];
  return (
    <>
      {tabs.map((tab) => {
        const View = TAB_VIEWS[tab];
        const hidden = tab !== activeTab;
        return (
          <section key={tab} className="tab-panel" data-tab-panel={tab} hidden={hidden} aria-hidden={hidden || undefined}>
            <View />
          </section>
        );
      })}
    </>
  );
}

/**
 * The tab views share one scrolling area: each tab gets back the scroll position it was left at,
 * and a client route (session creation) starts at the top.
 */
function useViewScrollMemory(scroller: RefObject<HTMLElement | null>, view: string | null): void {
  const positions = useRef(new Map<string, number>());
  const shown = useRef(view);
  useEffect(() => {
    const el = scroller.current;
    if (!el) return;
    const remember = () => {
      if (shown.current) positions.current.set(shown.current, el.scrollTop);
    };
    el.addEventListener('scroll', remember, { passive: true });
    return () => el.removeEventListener('scroll', remember);
  }, [scroller]);
  useLayoutEffect(() => {
    const el = scroller.current;
    if (!el || shown.current === view) return;
    shown.current = view;
    // Without the area's smooth scrolling: the view must open where it was, not glide there.
    const behavior = el.style.scrollBehavior;
    el.style.scrollBehavior = 'auto';
    el.scrollTop = (view && positions.current.get(view)) || 0;
    el.style.scrollBehavior = behavior;
  }, [scroller, view]);
}

function LauncherMain({ children }: { children: ReactNode }) {
  const { useClientTabs, clientRoute, activeTab } = useLauncherTab();
  const scroller = useRef<HTMLElement>(null);
  useViewScrollMemory(scroller, useClientTabs ? (clientRoute ? null : activeTab) : activeTab);
  let body: ReactNode = children;
  if (useClientTabs) {
    body =
      clientRoute?.type === 'session-create' ? (
        <SessionCreateView mode={resolveSessionCreateMode(clientRoute.mode)} gameId={clientRoute.gameId} />
      ) : (
        <LauncherTabPanels />
      );
  }
  return (
    <main ref={scroller} className="launcher-main">
      {body}
    </main>
  );
}

/** The social sheet: the rail's content, from the bottom in compact mode, else from the right. */
function SocialSheet() {
  const { t } = useTranslation();
  const { open, setOpen } = useRightRailDrawer();
  const { activeTab, clientRoute } = useLauncherTab();
  const compact = useCompactLauncherShell();

  // Going somewhere from inside the sheet shows that place, not the sheet over it.
  useEffect(() => setOpen(false), [activeTab, clientRoute, setOpen]);
  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') setOpen(false);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [open, setOpen]);

  return (
    <div className={`social-sheet-layer${open ? ' social-sheet-layer--open' : ''}`} inert={!open} aria-hidden={open ? undefined : true}>
      <div className="social-sheet__scrim" onClick={() => setOpen(false)} />
      <aside
        id="launcher-social-sheet"
        className={`social-sheet social-sheet--${compact ? 'bottom' : 'right'}`}
        role="dialog"
        aria-modal="true"
        aria-label={t('shell.friendsSessionsPanel')}
      >
        <div className="social-sheet__bar">
          <button type="button" className="icon-button" aria-label={t('common.close')} onClick={() => setOpen(false)}>
            <Icon name="close" />
          </button>
        </div>
        <div className="social-sheet__body">{open && <SocialRail />}</div>
      </aside>
    </div>
  );
}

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
  const { t } = useTranslation();
  const { user, loading, sessionReady } = useAuth();
  const queryClient = useQueryClient();
  const signedInId = sessionReady && user ? user.id : null;

  useEffect(() => {
    if (sessionReady && !loading && !user) shellRouterReplace(pageRouter, '/login/');
  }, [sessionReady, loading, user]);

  useEffect(() => {
    if (signedInId) prefetchLauncher(queryClient);
  }, [signedInId, queryClient]);

  if (!user) {
    if (!sessionReady || loading) return <LauncherBootScreen message={t('launcher.bootLoading')} />;
    return null;
  }
  return (
    <LauncherTabProvider>
      <LauncherWarmProvider userId={sessionReady ? user.id : null}>
        <RealtimeStreamListener userId={sessionReady ? user.id : null} />
        {sessionReady && <UnreadNotificationsWatcher />}
        {sessionReady && <SessionStartingSoonWatcher userId={user.id} />}
        <LauncherBody>{children}</LauncherBody>
        {sessionReady && <OnboardingWizard />}
      </LauncherWarmProvider>
    </LauncherTabProvider>
  );
}
