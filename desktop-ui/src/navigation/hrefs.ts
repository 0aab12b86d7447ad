// Href helpers of the launcher: normalising internal hrefs, tabs and client routes.

export type LauncherTab = 'dashboard' | 'games' | 'friends' | 'sessions' | 'account';

export const LAUNCHER_TAB_HREFS: Readonly<Record<LauncherTab, string>> = {
  dashboard: '/dashboard/',
  games: '/games/',
  friends: '/friends/',
  sessions: '/sessions/',
  account: '/account/',
};
export const LAUNCHER_TABS = Object.keys(LAUNCHER_TAB_HREFS) as LauncherTab[];

export const SHORTLIST_SESSIONS_ENABLED = false;

export type SessionCreateMode = 'classic' | 'shortlist';
export interface SessionCreateRoute {
  type: 'session-create';
  mode: SessionCreateMode;
  gameId?: string;
}
export type LauncherClientRoute = SessionCreateRoute;

export function isInternalAppHref(href: string): boolean {
  const h = href.trim();
  return h !== '' && !/^(https?:\/\/|mailto:|tel:)/i.test(h);
}

interface SplitHref {
  path: string;
  query: string;
  fragment: string;
}

function splitHref(href: string): SplitHref {
  let rest = href;
  let fragment = '';
  const hash = rest.indexOf('#');
  if (hash >= 0) {
    fragment = rest.slice(hash + 1);
    rest = rest.slice(0, hash);
  }
  let query = '';
  const q = rest.indexOf('?');
  if (q >= 0) {
    query = rest.slice(q + 1);
    rest = rest.slice(0, q);
  }
  return { path: rest, query, fragment };
}

function joinHref({ path, query, fragment }: SplitHref): string {
  return path + (query ? `?${query}` : '') + (fragment ? `#${fragment}` : '');
}

export function normalizeAppHref(href: string): string {
  const h = href.trim();
  if (!isInternalAppHref(h)) return href;
  const parts = splitHref(h);
  let path = parts.path;
  if (!path.startsWith('/')) path = `/${path}`;
  if (!path.endsWith('/')) path = `${path}/`;
  return joinHref({ ...parts, path });
}

/** The file the shell serves for an href: "index.html" appended, runs of "/" collapsed. */
export function indexHtmlHref(href: string): string {
  const parts = splitHref(normalizeAppHref(href));
  return joinHref({ ...parts, path: `${parts.path}index.html`.replace(/\/{2,}/g, '/') });
}

export function normalizeLauncherPath(path: string): string {
  let p = path.trim();
  if (p === '') return '/';
  if (!p.startsWith('/')) p = `/${p}`;
  p = p.replace(/\/index\.html\/?$/i, '/');
  if (!p.endsWith('/')) p = `${p}/`;
  return p;
}

export function hrefToLauncherTab(href: string): LauncherTab | undefined {
  const path = normalizeLauncherPath(splitHref(href.trim()).path);
  return LAUNCHER_TABS.find((tab) => LAUNCHER_TAB_HREFS[tab] === path);
}

export function pathnameToLauncherTab(pathname: string): LauncherTab {
  const p = normalizeLauncherPath(pathname);
  for (const tab of LAUNCHER_TABS) {
    if (p.startsWith(`/${tab}`)) return tab;
  }
  return 'dashboard';
}

export function resolveSessionCreateMode(mode: SessionCreateMode): SessionCreateMode {
  return mode === 'shortlist' && !SHORTLIST_SESSIONS_ENABLED ? 'classic' : mode;
}

export function launcherClientRouteFromLocation(pathname: string, search: string): LauncherClientRoute | undefined {
  const path = normalizeLauncherPath(pathname);
  const gameId = new URLSearchParams(search.startsWith('?') ? search.slice(1) : search).get('gameId')?.trim();
  const withGame = gameId ? { gameId } : {};
  if (path === '/sessions/new/') return { type: 'session-create', mode: 'classic', ...withGame };
  if (path === '/sessions/new/shortlist/') {
    return { type: 'session-create', mode: resolveSessionCreateMode('shortlist'), ...withGame };
  }
  return undefined;
}

export function hrefToLauncherClientRoute(href: string): LauncherClientRoute | undefined {
  if (!isInternalAppHref(href)) return undefined;
  const { path, query } = splitHref(normalizeAppHref(href));
  return launcherClientRouteFromLocation(path, query);
}

export function launcherClientRouteHref(route: { type: string; mode?: SessionCreateMode; gameId?: string }): string {
  if (route.type !== 'session-create') return '/dashboard/';
  if (route.mode === 'shortlist' && SHORTLIST_SESSIONS_ENABLED) return '/sessions/new/shortlist/';
  return route.gameId ? `/sessions/new/?gameId=${encodeURIComponent(route.gameId)}` : '/sessions/new/';
}

/** The text after "#", cut at "?", trimmed, without a leading "#". */
export function hrefFragment(href: string): string {
  const hash = href.indexOf('#');
  if (hash < 0) return '';
  return href.slice(hash + 1).split('?')[0].trim().replace(/^#/, '');
}
