// The shared modules the library code stands on, gathered in one place: the bridge, logger,
// service client, offline store, text table and query cache.
import {
  fetchAllLibraryEntriesWithOfflineFallback as fetchAllShared,
  fetchLibraryPage as fetchLibraryPageShared,
  type LibraryPage as SharedLibraryPage,
  type LibraryPageQuery,
} from '../offline/library';
import { getLibraryCache as getCacheShared, setLibraryCache as setCacheShared } from '../offline/shellStore';
import { useQueryClient } from '@tanstack/react-query';

import type { LibraryEntry } from './types';
import { translate as translateShared } from '../i18n/translate';

export { api, getApiErrorMessage } from '../api';
export { createLogger } from '../diagnostics/logger';
export { qmInvoke } from '../diagnostics/invoke';
export { isShellWebview } from '../shell/bridge';
export { activeOfflineUser, enqueueTelemetry, onOfflineUserSwitched } from '../offline/shellStore';
export { QUILLMAR_TELEMETRY_SYNCED, startOfflineSync } from '../offline/replay';
export { isLibraryListFullyLoaded } from '../offline/library';

export function translate(key: string, vars?: Record<string, string | number>): string {
  return translateShared(key, vars);
}

export async function fetchAllLibraryEntriesWithOfflineFallback(options: { sortField: string; sortDir: 'asc' | 'desc' }): Promise<LibraryEntry[]> {
  return (await fetchAllShared(options)) as unknown as LibraryEntry[];
}

export async function fetchLibraryPage(q: LibraryPageQuery): Promise<{ items: LibraryEntry[]; offset: number; total: number }> {
  const page: SharedLibraryPage = await fetchLibraryPageShared(q);
  return page as unknown as { items: LibraryEntry[]; offset: number; total: number };
}

export async function getLibraryCache(): Promise<LibraryEntry[]> {
  return ((await getCacheShared()) ?? []) as unknown as LibraryEntry[];
}

export function setLibraryCache(entries: readonly LibraryEntry[]): Promise<void> {
  return setCacheShared(entries as unknown as Parameters<typeof setCacheShared>[0]);
}

// The query cache surface used here (a subset of the query library's client).
export interface QueryClientLike {
  invalidateQueries(filters: { queryKey: readonly unknown[] }): unknown;
  setQueriesData?(filters: { queryKey: readonly unknown[] }, updater: (old: unknown) => unknown): unknown;
}

export function useQueryClientLike(): QueryClientLike {
  return useQueryClient() as unknown as QueryClientLike;
}
