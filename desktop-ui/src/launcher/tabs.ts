import '../i18n/texts/nav';
import type { TextKey } from '../i18n/translate';
import type { LauncherTab } from '../navigation/hrefs';

export const TAB_LABEL_KEYS: Record<LauncherTab, TextKey> = {
  dashboard: 'nav.dashboard',
  games: 'nav.allGames',
  friends: 'nav.friends',
  sessions: 'nav.sessions',
  account: 'nav.settings',
};

export const TAB_TITLE_KEYS: Record<LauncherTab, TextKey> = {
  dashboard: 'nav.dashboard',
  games: 'nav.allGames',
  friends: 'nav.friends',
  sessions: 'nav.sessions',
  account: 'nav.accountSection',
};

/** The tab whose section the path lies in, or none (the header then shows the brand name). */
export function tabOfPath(pathname: string): LauncherTab | undefined {
  const p = pathname.toLowerCase();
  return (['dashboard', 'games', 'friends', 'sessions', 'account'] as const).find(
    (tab) => p === `/${tab}` || p.startsWith(`/${tab}/`),
  );
}

export function avatarInitials(name: string | undefined | null): string {
  const words = (name ?? '').trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return '?';
  if (words.length === 1) return Array.from(words[0]).slice(0, 2).join('').toUpperCase();
  return (Array.from(words[0])[0] + Array.from(words[words.length - 1])[0]).toUpperCase();
}
