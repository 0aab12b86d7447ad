// Query hooks over the library's shell checks, cached under keys that change with the sources,
// and over the offline copy of the library that the shell keeps.
import { useQuery, type QueryClient } from '@tanstack/react-query';

import type { LibraryEntry } from '../api/libraryEntry';
import { getLibraryCache } from '../offline/shellStore';
import { qk } from '../query/keys';
import { isShellWebview } from '../shell/bridge';
import { INSTALL_STATE_STALE_MS, LAUNCH_ACTION_STALE_MS, launchInstallStateQueryKeyParts } from './launchSources';
import { fetchPlatformStatuses } from './platformMutations';
import { getStoreInstallAwareLaunchAction, isDefaultSourceLocallyInstalled } from './storeExecutables';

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

export function usePlatformStatuses(options: { enabled?: boolean; refetchInterval?: number } = {}) {
  return useQuery({ queryKey: qk.platforms.status, queryFn: fetchPlatformStatuses, staleTime: 300000, ...options });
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
