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

// What this page load did with its links, for the boot page: it must not send the page
// elsewhere while the links given at start are still being read, nor after a link took over.
let startLinksDone: () => void = () => {};
let startLinksRead: Promise<void> = new Promise((resolve) => {
  startLinksDone = resolve;
});
let leavingForLink = false;

/** Settles once the links given at start have been read and handled (or the read failed). */
export function startDeepLinksHandled(): Promise<void> {
  return startLinksRead;
}

/** True once a link has replaced this page: the page must not navigate elsewhere itself. */
export function leavingForDeepLink(): boolean {
  return leavingForLink;
}

/** Lets tests start a fresh page load. */
export function resetDeepLinkPageForTests(): void {
  leavingForLink = false;
  startLinksRead = new Promise((resolve) => {
    startLinksDone = resolve;
  });
}

const takeCurrent = () => frameworkInvoke<string[] | null>('plugin:deep-link|get_current');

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
    const target = handleDeepLinkUrls(urls, current, followed);
    if (target !== null) {
      followed = target;
      leavingForLink = true;
    }
  };
  // The shell keeps a link until a page takes it, so that a page still loading finds it. An
  // event is therefore handled through the same take: the link is settled here, also when it
  // names this very page, and no later page load follows it again. A take that finds nothing
  // means the start read of this page already had it.
  const onEvent = (payload: string[] | null | undefined) => {
    takeCurrent().then(
      (urls) => follow(urls),
      () => follow(payload),
    );
  };
  try {
    const stop = await frameworkListen<string[] | null>(DEEP_LINK_EVENT, (e) => onEvent(e.payload));
    try {
      follow(await takeCurrent());
    } catch (e) {
      stop();
      throw e;
    }
    return stop;
  } finally {
    startLinksDone();
  }
}
