// Coming back to the account page from linking Discord in a plain browser: the link flow left a
// return path in session storage, and the service's redirect put the outcome in the query.
import { useEffect } from 'react';

import '../i18n/texts/account';
import { translate } from '../i18n/translate';
import { pageRouter, shellRouterReplace } from '../navigation/navigate';
import { DISCORD_LINK_RETURN_STORAGE_KEY } from '../oauth/links';
import { internalReturnPath } from './accountRules';
import type { Message } from './SectionMessage';


function takeReturnPath(): { wasSet: boolean; path: string | null } {
  let stored: string | null = null;
  try {
    stored = window.sessionStorage.getItem(DISCORD_LINK_RETURN_STORAGE_KEY);
    window.sessionStorage.removeItem(DISCORD_LINK_RETURN_STORAGE_KEY);
  } catch {
    // Storage may be unavailable; then there is no return path.
  }
  return { wasSet: stored !== null, path: internalReturnPath(stored) };
}

// A failed link goes back with its error, so that the page it started on can say so (the
// address it left with may say Discord was linked: that was written before the outcome was known).
function withError(path: string, error: string): string {
  const url = new URL(path, window.location.origin);
  url.searchParams.set('discordError', error);
  return url.pathname + url.search + url.hash;
}

/**
 * What the query says about a Discord link: go back to the stored path (only a path of this
 * app), else a message for the page. Nothing when the query carries neither outcome.
 */
export function handleDiscordReturn(search: string): { goTo: string } | { message: Message } | null {
  const q = new URLSearchParams(search);
  if (q.get('discordLinked') === '1') {
    const { path } = takeReturnPath();
    if (path) return { goTo: path };
    return { message: { text: translate('account.page.discordConnected'), ok: true } };
  }
  if (q.has('discordError')) {
    const { wasSet, path } = takeReturnPath();
    if (wasSet && path) return { goTo: withError(path, q.get('discordError') ?? '') };
    return { message: { text: translate('account.page.discordConnectFailed'), ok: false } };
  }
  return null;
}

/**
 * Runs once per change of the page's query, on the account page only: in the shell the account
 * tab is mounted behind the other tabs too, and the dashboard reads the same query itself.
 */
export function useDiscordReturn(show: (m: Message) => void): void {
  const onAccount = typeof window !== 'undefined' && /^\/account(\/|$)/i.test(window.location.pathname);
  const search = onAccount ? window.location.search : '';
  useEffect(() => {
    const outcome = handleDiscordReturn(search);
    if (!outcome) return;
    if ('goTo' in outcome) shellRouterReplace(pageRouter, outcome.goTo);
    else show(outcome.message);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [search]);
}
