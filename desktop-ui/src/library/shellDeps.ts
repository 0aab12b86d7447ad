// The shared modules the library code stands on, gathered in one place: the bridge, logger,
// service client, offline store, text table and query cache. Everything is passed on as it is.
import { useQueryClient } from '@tanstack/react-query';

export { api, getApiErrorMessage } from '../api';
export { createLogger } from '../diagnostics/logger';
export { qmInvoke } from '../diagnostics/invoke';
export { isShellWebview } from '../shell/bridge';
export { translate } from '../i18n/translate';
export { activeOfflineUser, enqueueTelemetry, getLibraryCache, onOfflineUserSwitched, setLibraryCache } from '../offline/shellStore';
export { QUILLMAR_TELEMETRY_SYNCED, startOfflineSync } from '../offline/replay';
export { fetchAllLibraryEntriesWithOfflineFallback, fetchLibraryPage, isLibraryListFullyLoaded } from '../offline/library';

// The query cache surface used here (a subset of the query library's client).
export interface QueryClientLike {
  invalidateQueries(filters: { queryKey: readonly unknown[] }): unknown;
  setQueriesData?(filters: { queryKey: readonly unknown[] }, updater: (old: unknown) => unknown): unknown;
}

export function useQueryClientLike(): QueryClientLike {
  return useQueryClient();
}
