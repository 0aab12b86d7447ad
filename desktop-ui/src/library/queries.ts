// The library's queries in the page's cache: the whole library and its paged list from the
// service, the offline copy the shell keeps, the shell's install checks (under keys that change
// with the sources), a game's artwork files and Steam details, and the store statuses.
import {
  infiniteQueryOptions,
  keepPreviousData,
  useInfiniteQuery,
  useQueries,
  useQuery,
  type InfiniteData,
  type QueryClient,
} from '@tanstack/react-query';

import { api } from '../api';
import type { LibraryEntry } from '../api/libraryEntry';
import { useAuth } from '../auth/AuthState';
import { LIBRARY_BY_TITLE, fetchAllLibraryEntriesWithOfflineFallback, fetchLibraryPage, type LibraryPage } from '../offline/library';
import { getLibraryCache } from '../offline/shellStore';
import { QUERY_GC_TIME_MS } from '../query/client';
import { qk } from '../query/keys';
import { isShellWebview } from '../shell/bridge';
import { cacheArtworkFiles, coverForEntry, headerForEntry, type ArtworkDisplay } from './artwork';
import { INSTALL_STATE_STALE_MS, LAUNCH_ACTION_STALE_MS, launchInstallStateQueryKeyParts } from './launchSources';
import { fetchPlatformStatuses } from './platformMutations';
import { LIBRARY_PAGE_SIZE, nextLibraryPageOffset } from './recentActivity';
import { getStoreInstallAwareLaunchAction, isDefaultSourceLocallyInstalled } from './storeExecutables';

/** How long the library lists from the service and a game's Steam details stay fresh. */
export const LIBRARY_STALE_MS = 300_000;

/** The whole library in title order, under the games root: the dashboard's and session creation's. */
export function wholeLibraryQueryOptions() {
  return { queryKey: qk.games.root, queryFn: () => fetchAllLibraryEntriesWithOfflineFallback(LIBRARY_BY_TITLE), staleTime: LIBRARY_STALE_MS };
}

/** The whole library, started from the offline copy (fetched "at time 0", so it asks at once). */
export function useWholeLibrary(): { entries: LibraryEntry[]; loading: boolean } {
  const { user } = useAuth();
  const seed = useOfflineSeed();
  const query = useQuery({
    ...wholeLibraryQueryOptions(),
    enabled: user != null,
    initialData: seed.length > 0 ? seed : undefined,
    initialDataUpdatedAt: seed.length > 0 ? 0 : undefined,
  });
  // The offline copy stands in only until the library has an answer: an empty answer is shown empty.
  const entries = query.data ?? seed;
  return { entries, loading: query.isLoading || (query.isFetching && entries.length === 0) };
}

export interface LibraryListFilter {
  search: string;
  sortField: string;
  sortDir: string;
  installedOnly: boolean;
}

/** The All games tab's list: pages of 48 for one search, order and installed-only filter. */
export function libraryListQueryOptions(f: LibraryListFilter) {
  return infiniteQueryOptions({
    queryKey: qk.games.library(f.search, f.sortField, f.sortDir, f.installedOnly),
    queryFn: ({ pageParam }) =>
      fetchLibraryPage({
        offset: pageParam,
        limit: LIBRARY_PAGE_SIZE,
        search: f.search || undefined,
        sortField: f.sortField,
        sortDir: f.sortDir,
        installedOnly: f.installedOnly || undefined,
      }),
    initialPageParam: 0,
    getNextPageParam: (last: LibraryPage) => nextLibraryPageOffset(last),
    staleTime: LIBRARY_STALE_MS,
  });
}

/**
 * The list as the tab shows it: the previous answer while a new filter loads, and for the plain
 * list the offline copy at once, fetched again straight away (fetched "at time 0").
 */
export function useLibraryList(f: LibraryListFilter, { enabled, seed }: { enabled: boolean; seed: LibraryEntry[] }) {
  const seedStarts = seed.length > 0 && !f.search && !f.installedOnly;
  return useInfiniteQuery({
    ...libraryListQueryOptions(f),
    enabled,
    gcTime: QUERY_GC_TIME_MS,
    placeholderData: keepPreviousData,
    initialData: seedStarts
      ? (): InfiniteData<LibraryPage, number> => ({ pages: [{ items: seed, offset: 0, total: seed.length }], pageParams: [0] })
      : undefined,
    initialDataUpdatedAt: seedStarts ? 0 : undefined,
  });
}

export function useLaunchAction(entry: LibraryEntry, enabled = true) {
  const p = launchInstallStateQueryKeyParts(entry);
  return useQuery({
    queryKey: qk.libraryLaunchKind.entry(p.userGameId, p.defaultLaunchSourceId, p.sourcesFingerprint),
    queryFn: () => getStoreInstallAwareLaunchAction(entry),
    staleTime: LAUNCH_ACTION_STALE_MS,
    enabled,
  });
}

export function installStateQueryOptions(entry: LibraryEntry) {
  const p = launchInstallStateQueryKeyParts(entry);
  return {
    queryKey: qk.launchInstallState.entry(p.userGameId, p.defaultLaunchSourceId, p.sourcesFingerprint),
    queryFn: () => isDefaultSourceLocallyInstalled(entry),
    staleTime: INSTALL_STATE_STALE_MS,
  };
}

/** The install state of each entry, in its order. */
export function useInstallStates(entries: readonly LibraryEntry[]) {
  return useQueries({ queries: entries.map((e) => installStateQueryOptions(e)) });
}

export function usePlatformStatuses(options: { enabled?: boolean; refetchInterval?: number } = {}) {
  return useQuery({ queryKey: qk.platforms.status, queryFn: fetchPlatformStatuses, staleTime: 300000, ...options });
}

/** The Epic sign-in URL is kept this long. */
export const EPIC_START_URL_STALE_MS = 600_000;

/** The Epic sign-in URL (null when the service gives none), asked for only while `enabled`. */
export function useEpicSignInUrl(enabled: boolean) {
  return useQuery({
    queryKey: qk.platforms.epicOauthUrl,
    queryFn: async () => {
      const r = await api.get<{ url?: unknown }>('/platforms/epic/start');
      return typeof r.data?.url === 'string' && r.data.url.trim() !== '' ? r.data.url.trim() : null;
    },
    enabled,
    staleTime: EPIC_START_URL_STALE_MS,
    retry: false,
  });
}

/** The page's idea of the offline copy after it was replaced (inside the shell; elsewhere there is none). */
export function setOfflineSeed(queryClient: QueryClient, entries: LibraryEntry[]): void {
  if (isShellWebview()) queryClient.setQueryData(qk.games.offlineSeed, entries);
}

/** The offline copy of the library (the shell's), read once per page. */
export function useOfflineSeed(): LibraryEntry[] {
  const seed = useQuery({
    queryKey: qk.games.offlineSeed,
    queryFn: async () => (await getLibraryCache()) ?? [],
    staleTime: Infinity,
    enabled: isShellWebview(),
  });
  return seed.data ?? [];
}

const remoteOnly = (cover: string | null, header: string | null): ArtworkDisplay => ({
  coverRemote: cover,
  coverLocal: null,
  headerRemote: header,
  headerLocal: null,
});

// The artwork queries never go stale: each entry asks the shell at most once per page life for
// the same URLs. Until it answers, the remote URLs are shown.
export function useGameArtworkDisplay(
  entry: LibraryEntry | null,
  { resolveLocalFiles = true }: { resolveLocalFiles?: boolean } = {},
): ArtworkDisplay {
  const cover = entry ? coverForEntry(entry) : null;
  const header = entry ? headerForEntry(entry) : null;
  const enabled = entry != null && (!isShellWebview() || resolveLocalFiles);
  const query = useQuery({
    queryKey: qk.gameArtworkFiles(entry?.gameId ?? '', entry?.coverUrl ?? '', entry?.headerUrl ?? '', entry?.steamAppId ?? ''),
    queryFn: () => cacheArtworkFiles(entry?.gameId ?? '', cover, header),
    staleTime: Infinity,
    enabled,
  });
  return query.data ?? remoteOnly(cover, header);
}

export function useGameDtoCoverArtwork(
  game: { id: string; coverUrl?: string | null; steamAppId?: number | string | null } | null,
  { resolveLocalFiles = true }: { resolveLocalFiles?: boolean } = {},
): { coverRemote: string | null; coverLocal: string | null } {
  const cover = game?.coverUrl?.trim() || null;
  const query = useQuery({
    queryKey: qk.gameArtworkFiles(game?.id ?? '', cover ?? '', '', game?.steamAppId ?? ''),
    queryFn: () => cacheArtworkFiles(game?.id ?? '', cover, cover),
    staleTime: Infinity,
    enabled: game != null && cover != null && (!isShellWebview() || resolveLocalFiles),
  });
  return { coverRemote: cover, coverLocal: query.data?.coverLocal ?? null };
}

export interface SteamAppDetails {
  shortDescription?: string | null;
  developers?: string[] | string | null;
  publishers?: string[] | string | null;
  releaseDate?: string | { date?: string } | null;
  metacriticScore?: number | null;
  metacritic?: number | { score?: number } | null;
  genres?: (string | { description?: string })[] | null;
  categories?: (string | { description?: string })[] | null;
  playtimeForeverMinutes?: number | null;
  playtime2WeeksMinutes?: number | null;
  achievementsUnlocked?: number | null;
  achievementsTotal?: number | null;
  achievements?: { unlocked?: number; total?: number } | null;
}

/** The Steam store's details of an app, with the player's statistics; nothing is asked without an id. */
export function useSteamAppDetails(id: number | null | undefined) {
  return useQuery({
    queryKey: qk.steam.app(id ?? ''),
    queryFn: async () => (await api.get<SteamAppDetails>(`/steam/app/${encodeURIComponent(String(id))}`)).data ?? null,
    staleTime: LIBRARY_STALE_MS,
    enabled: id != null,
  });
}
