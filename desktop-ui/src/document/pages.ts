// The page set of the static export: one HTML file per route, each built from its entry in
// pages/ (the not-found page also under two more names).

export interface PageDef {
  /** Output file, relative to the site root. */
  file: string;
  /** The route the page answers. */
  route: string;
}

export const PAGES: readonly PageDef[] = [
  { file: 'index.html', route: '/' },
  { file: 'login/index.html', route: '/login/' },
  { file: 'register/index.html', route: '/register/' },
  { file: 'forgot-password/index.html', route: '/forgot-password/' },
  { file: 'reset-password/index.html', route: '/reset-password/' },
  { file: 'auth/callback/index.html', route: '/auth/callback/' },
  { file: 'dashboard/index.html', route: '/dashboard/' },
  { file: 'games/index.html', route: '/games/' },
  { file: 'friends/index.html', route: '/friends/' },
  { file: 'sessions/index.html', route: '/sessions/' },
  { file: 'sessions/new/index.html', route: '/sessions/new/' },
  { file: 'sessions/new/shortlist/index.html', route: '/sessions/new/shortlist/' },
  { file: 'account/index.html', route: '/account/' },
  { file: '404.html', route: '/404' },
];

/** The not-found page is served under these names too, byte for byte the same file. */
export const NOT_FOUND_FILE = '404.html';
export const NOT_FOUND_ALIASES: readonly string[] = ['404/index.html', '_not-found/index.html'];
