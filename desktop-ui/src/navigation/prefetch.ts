// Route prefetch: the pages are static files, so prefetching a route asks the web view to fetch
// its page file ahead of time (a low-priority hint; a failure costs nothing). Once per page file.
import { indexHtmlHref, isInternalAppHref } from './hrefs';

const prefetched = new Set<string>();

export function prefetchRoute(href: string): void {
  if (typeof document === 'undefined' || !isInternalAppHref(href)) return;
  // The page file alone: a query or fragment does not change what is fetched.
  const path = href.trim().split(/[?#]/)[0].replace(/\/index\.html\/?$/i, '/');
  const target = indexHtmlHref(path);
  if (prefetched.has(target)) return;
  prefetched.add(target);
  const link = document.createElement('link');
  link.rel = 'prefetch';
  link.href = target;
  document.head.appendChild(link);
}

/** Test seam: forget what was prefetched. */
export function resetPrefetchedRoutes(): void {
  prefetched.clear();
}
