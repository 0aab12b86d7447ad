// Navigation between pages. Inside the shell the launcher switches tabs and client routes in
// place; anything else is a full load of the page's index.html, which is what the shell serves.
import { isShellWebview } from '../shell/bridge';
import {
  hrefFragment,
  hrefToLauncherClientRoute,
  hrefToLauncherTab,
  indexHtmlHref,
  isInternalAppHref,
  launcherClientRouteHref,
  normalizeAppHref,
  type LauncherClientRoute,
  type LauncherTab,
} from './hrefs';

type TabSetter = (tab: LauncherTab) => void;
type RouteSetter = (route: LauncherClientRoute | undefined) => void;

let tabNav: TabSetter | null = null;
let routeNav: RouteSetter | null = null;

export function registerLauncherTabNav(setter: TabSetter): () => void {
  tabNav = setter;
  return () => {
    if (tabNav === setter) tabNav = null;
  };
}

export function registerLauncherClientRouteNav(setter: RouteSetter): () => void {
  routeNav = setter;
  return () => {
    if (routeNav === setter) routeNav = null;
  };
}

function currentHref(): string {
  return window.location.pathname + window.location.search + window.location.hash;
}

function pushIfChanged(href: string): void {
  if (href !== currentHref()) window.history.pushState(null, '', href);
}

function scrollToFragment(fragment: string): void {
  if (!fragment) return;
  requestAnimationFrame(() =>
    requestAnimationFrame(() => {
      document.getElementById(fragment)?.scrollIntoView({ behavior: 'smooth', block: 'nearest' });
    }),
  );
}

export function tryNavigateLauncherTab(href: string): boolean {
  if (!tabNav) return false;
  const tab = hrefToLauncherTab(href);
  if (!tab) return false;
  tabNav(tab);
  pushIfChanged(normalizeAppHref(href.trim()));
  scrollToFragment(hrefFragment(href));
  return true;
}

export function tryNavigateLauncherClientRoute(href: string): boolean {
  if (!routeNav) return false;
  const route = hrefToLauncherClientRoute(href);
  if (!route) return false;
  routeNav(route);
  pushIfChanged(launcherClientRouteHref(route));
  return true;
}

export function navigateToIndexHtml(href: string, replace: boolean): void {
  const target = indexHtmlHref(href);
  if (replace) window.location.replace(target);
  else window.location.assign(target);
}

function go(href: string, replace: boolean): void {
  if (isShellWebview() && isInternalAppHref(href)) {
    if (tryNavigateLauncherTab(href) || tryNavigateLauncherClientRoute(href)) return;
    navigateToIndexHtml(href, replace);
    return;
  }
  const target = normalizeAppHref(href);
  if (replace) window.location.replace(target);
  else window.location.assign(target);
}

/** The pages are static files: the "router" is the window's location. */
export interface PageRouter {
  replace(href: string): void;
  push(href: string): void;
}

export const pageRouter: PageRouter = {
  replace: (href) => window.location.replace(href),
  push: (href) => window.location.assign(href),
};

/** Sends the page itself to another address (the browser sign-in flow's hosted sign-in page). */
export function leavePageFor(url: string): void {
  window.location.assign(url);
}

export function shellRouterReplace(router: PageRouter | null, href: string): void {
  if (router && !isShellWebview()) return router.replace(normalizeAppHref(href));
  go(href, true);
}

export function shellRouterPush(router: PageRouter | null, href: string): void {
  if (router && !isShellWebview()) return router.push(normalizeAppHref(href));
  go(href, false);
}

interface ClickLike {
  defaultPrevented: boolean;
  button: number;
  metaKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  currentTarget: EventTarget | null;
  preventDefault(): void;
}

/** Shell-only: a plain primary click on an internal link navigates in place or by a full load. */
export function shellLinkNavigate(event: ClickLike, href: string): void {
  if (!isShellWebview() || !isInternalAppHref(href)) return;
  if (event.defaultPrevented || event.button !== 0) return;
  if (event.metaKey || event.ctrlKey || event.altKey || event.shiftKey) return;
  const a = event.currentTarget as HTMLAnchorElement | null;
  if (a && (a.hasAttribute?.('download') || (a.getAttribute?.('target') ?? '').toLowerCase() === '_blank')) return;
  event.preventDefault();
  if (tryNavigateLauncherTab(href) || tryNavigateLauncherClientRoute(href)) return;
  navigateToIndexHtml(href, false);
}
