// Outside the shell, Epic's sign-in runs in a browser popup. The service's redirect brings the
// popup back to this site with the authorization code in its address, where this page, its
// opener, can read it; while the popup shows another site its address cannot be read at all.
//
//   const code = await waitForPopupCode(epicUrl);   // rejects with the text to show
import '../i18n/texts/platforms.oauth';
import { translate as t } from '../i18n/translate';
import { OAUTH_WAIT_TIMEOUT_MS } from './window';

/** How often the popup's address is looked at. */
export const POPUP_POLL_MS = 500;
const POPUP_NAME = 'quillmar-epic-login';
const POPUP_FEATURES = 'popup,width=600,height=700';

/** The code of a popup back on this site; undefined while it shows another site (or nothing yet). */
function codeOnThisSite(popup: Window): string | null | undefined {
  let href: string;
  try {
    if (popup.location.origin !== window.location.origin) return undefined;
    href = popup.location.href;
  } catch {
    // Another site's page: not readable.
    return undefined;
  }
  if (href === 'about:blank') return undefined;
  const query = new URL(href).searchParams;
  return (query.get('authorizationCode') ?? query.get('code') ?? '').trim() || null;
}

/**
 * Opens `url` in a popup and resolves with the code it comes back with, closing the popup. Fails
 * with "oauth_timeout" after `timeoutMs`, and with the text to show when the browser blocks the
 * popup, the user closes it, or it comes back without a code.
 */
export function waitForPopupCode(url: string, { timeoutMs = OAUTH_WAIT_TIMEOUT_MS }: { timeoutMs?: number } = {}): Promise<string> {
  const popup = window.open(url, POPUP_NAME, POPUP_FEATURES);
  if (!popup) return Promise.reject(new Error(t('platforms.oauth.epicPopupBlocked')));
  return new Promise<string>((resolve, reject) => {
    const end = (close: boolean, settle: () => void) => {
      clearInterval(poll);
      clearTimeout(limit);
      if (close) popup.close();
      settle();
    };
    const poll = setInterval(() => {
      if (popup.closed) return end(false, () => reject(new Error(t('platforms.oauth.epicCancelled'))));
      const code = codeOnThisSite(popup);
      if (code === undefined) return;
      if (code === null) return end(true, () => reject(new Error(t('platforms.oauth.epicIncomplete'))));
      end(true, () => resolve(code));
    }, POPUP_POLL_MS);
    const limit = setTimeout(() => end(true, () => reject(new Error('oauth_timeout'))), timeoutMs);
  });
}
