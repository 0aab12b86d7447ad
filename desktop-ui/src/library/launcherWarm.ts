// The two phases of the launcher warm-up: the lists the first screens need, fetched at once, and
// the rest, fetched once the page is idle.
import type { QueryClient } from '@tanstack/react-query';

import type { LibraryEntry } from '../api/libraryEntry';
import { scheduleDeferredInstallPathEnrichment } from './enrichment';
import { installStateQueryOptions, libraryListQueryOptions, wholeLibraryQueryOptions } from './queries';
import { isSyncKnownLocallyInstalled } from './launchSources';
import { fetchPlatformStatuses } from './platformMutations';
import { firstByRecentActivity } from './recentActivity';
import { getLibraryCache } from '../offline/shellStore';
import { isShellWebview } from '../shell/bridge';
import { qk } from '../query/keys';
import { LAUNCHER_SOCIAL_SESSIONS_LIMIT } from '../sessions/sessionsModel';
import { LAUNCHER_SOCIAL_FRIENDS_LIMIT } from '../social/friendsModel';
import { participantPickerQueryOptions, sessionsTimelineQuery } from '../social/queries';
import { fetchFriendsPage, fetchSessionsPage, fetchWeeklyActivity } from '../social/socialApi';

export const LAUNCHER_WARM_STALE_MS = 300000;
export const RECENT_INSTALL_PREFETCH_LIMIT = 32;
const FRIENDS_FIRST_PAGE = 30;
const DEFERRED_IDLE_TIMEOUT_MS = 3500;
const DEFERRED_FALLBACK_MS = 600;

export function prefetchRecentInstallStates(queryClient: QueryClient, entries: readonly LibraryEntry[]): Promise<void> {
  const picked = firstByRecentActivity(entries.filter((e) => !isSyncKnownLocallyInstalled(e)), RECENT_INSTALL_PREFETCH_LIMIT);
  return Promise.all(picked.map((e) => queryClient.prefetchQuery(installStateQueryOptions(e)))).then(() => undefined);
}

export async function warmLauncherCacheCritical(queryClient: QueryClient, userId: string): Promise<void> {
  const staleTime = LAUNCHER_WARM_STALE_MS;
  // Everything is asked for at once; a large offline copy takes the shell a while to answer.
  const storedLibrary = isShellWebview() ? getLibraryCache() : null;
  const wholeLibrary = queryClient.prefetchQuery({ ...wholeLibraryQueryOptions(), staleTime });
  const firstScreens = Promise.all([
    // The All games tab's list as it opens: no search, by title, not only installed games.
    queryClient.prefetchInfiniteQuery({
      ...libraryListQueryOptions({ search: '', sortField: 'title', sortDir: 'asc', installedOnly: false }),
      staleTime,
    }),
    queryClient.prefetchQuery({
      queryKey: qk.friends.paginated(0, ''),
      queryFn: () => fetchFriendsPage(0, FRIENDS_FIRST_PAGE),
      staleTime,
    }),
    // Under the sessions page's own key, so that the tab opens on it.
    queryClient.prefetchInfiniteQuery({ ...sessionsTimelineQuery(userId, ''), staleTime }),
    queryClient.prefetchQuery({ ...participantPickerQueryOptions(), staleTime }),
    queryClient.prefetchQuery({
      queryKey: qk.telemetry.weeklyActivityNewSession(userId, []),
      queryFn: () => fetchWeeklyActivity([userId]),
      staleTime,
    }),
  ]);
  const seed = (await storedLibrary) ?? [];
  if (seed.length > 0) queryClient.setQueryData(qk.games.offlineSeed, seed);
  // With the offline copy to show, the launcher opens on it while the whole library comes in
  // (a large one takes a request per 200 games); the screens start from that copy.
  await Promise.all([seed.length > 0 ? undefined : wholeLibrary, firstScreens]);
}

function whenIdle(): Promise<void> {
  return new Promise((resolve) => {
    if (typeof window !== 'undefined' && typeof window.requestIdleCallback === 'function') {
      window.requestIdleCallback(() => resolve(), { timeout: DEFERRED_IDLE_TIMEOUT_MS });
    } else {
      setTimeout(resolve, DEFERRED_FALLBACK_MS);
    }
  });
}

export async function warmLauncherCacheDeferred(queryClient: QueryClient, userId: string): Promise<void> {
  await whenIdle();
  const staleTime = LAUNCHER_WARM_STALE_MS;
  await Promise.all([
    queryClient.prefetchQuery({
      queryKey: qk.friends.socialPreview(LAUNCHER_SOCIAL_FRIENDS_LIMIT),
      queryFn: () => fetchFriendsPage(0, LAUNCHER_SOCIAL_FRIENDS_LIMIT),
      staleTime,
    }),
    queryClient.prefetchQuery({
      queryKey: qk.sessions.socialPreview(userId, LAUNCHER_SOCIAL_SESSIONS_LIMIT),
      queryFn: () => fetchSessionsPage({ offset: 0, limit: LAUNCHER_SOCIAL_SESSIONS_LIMIT }),
      staleTime,
    }),
    queryClient.prefetchQuery({ queryKey: qk.platforms.status, queryFn: fetchPlatformStatuses, staleTime }),
  ]);
  // The whole library may still be coming (see the critical phase); this joins that fetch.
  if (queryClient.getQueryState(qk.games.root)?.fetchStatus === 'fetching') {
    await queryClient.prefetchQuery({ ...wholeLibraryQueryOptions(), staleTime });
  }
  const games = queryClient.getQueryData<LibraryEntry[]>(qk.games.root);
  if (Array.isArray(games) && games.length > 0) {
    scheduleDeferredInstallPathEnrichment(queryClient, games);
    await prefetchRecentInstallStates(queryClient, games);
  }
}

