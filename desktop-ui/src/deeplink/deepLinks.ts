// Opening a page of the launcher from a "quillmar:" link given to this or a second start.
import { frameworkInvoke, frameworkListen } from './framework';

export const DEEP_LINK_SCHEME = 'quillmar:';
export const DEEP_LINK_EVENT = 'deep-link://new-url';

// A link is outside input: it may open only the launcher's own pages, never sign-in, the
// sign-in callback or a password reset, which act on what their query carries.
const LINKABLE_PATHS: ReadonlySet<string> = new Set([
  '/dashboard/',
  '/games/',
  '/friends/',
  '/sessions/',
  '/sessions/new/',
  '/sessions/new/shortlist/',
  '/account/',
]);

/** "/x/index.html" and "/x" both become "/x/". */
export function normalizePagePath(path: string): string {
  let p = path.endsWith('/index.html') ? path.slice(0, -'index.html'.length) : path;
  if (!p.endsWith('/')) p += '/';
  return p;
}

export interface PageLocation {
  href: string;
  origin: string;
  pathname: string;
  search: string;
  hash: string;
  replace(url: string): void;
}

/** The page a link leads to (path, query and fragment), or null when the link is not usable. */
export function deepLinkTarget(text: string, current: PageLocation): string | null {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  if (url.protocol !== DEEP_LINK_SCHEME) return null;
  if (url.pathname === '' || url.pathname === '/') return null;
  const target = url.pathname + url.search + url.hash;
  let resolved: URL;
  try {
    resolved = new URL(target, current.href);
  } catch {
    return null;
  }
  if (resolved.origin !== current.origin) return null;
  if (!LINKABLE_PATHS.has(normalizePagePath(resolved.pathname))) return null;
  return target;
}

/**
 * Handles a list of link texts: the first usable one replaces the page unless it is the page
 * already shown, or the target this page already went to (`followed`). Returns the target that
 * was loaded, or null.
 */
export function handleDeepLinkUrls(
  urls: readonly string[] | null | undefined,
  current: PageLocation = window.location,
  followed: string | null = null,
): string | null {
  if (!urls || urls.length === 0) return null;
  for (const text of urls) {
    if (typeof text !== 'string') continue;
    const target = deepLinkTarget(text, current);
    if (target === null) continue;
    const resolved = new URL(target, current.href);
    const same =
      normalizePagePath(resolved.pathname) === normalizePagePath(current.pathname) &&
      resolved.search === current.search &&
      resolved.hash === current.hash;
    if (same || target === followed) return null;
    current.replace(target);
    return target;
  }
  return null;
}

/**
 * Reads the links given at start, then follows each later one for the life of the page.
 * Failures are left to the page's unhandled-rejection record; the page goes on without links.
 */
export async function startDeepLinks(current: PageLocation = window.location): Promise<() => void> {
  // Listening starts before the read: a link handed over while the read is under way would
  // otherwise wait for the next page load. The read then gives that link again; it is not
  // loaded twice.
  let followed: string | null = null;
  const follow = (urls: readonly string[] | null | undefined) => {
    followed = handleDeepLinkUrls(urls, current, followed) ?? followed;
  };
  const stop = await frameworkListen<string[] | null>(DEEP_LINK_EVENT, (e) => follow(e.payload));
  try {
    follow(await frameworkInvoke<string[] | null>('plugin:deep-link|get_current'));
  } catch (e) {
    stop();
    throw e;
  }
  return stop;
}
