// After a store sync, ask the shell where each installed store game lives and save the paths in
// bulk, so cards can tell installed games apart without asking the shell one by one.
import type { LibraryEntry } from '../api/libraryEntry';
import { getDefaultLaunchSource } from './launchSources';
import { api } from '../api';
import { createLogger } from '../diagnostics/logger';
import { LIBRARY_BY_TITLE, fetchAllLibraryEntriesWithOfflineFallback } from '../offline/library';
import type { QueryClientLike } from '../query/client';
import { qk } from '../query/keys';
import { isShellWebview } from '../shell/bridge';
import { entryNeedsInstallPathEnrichment, resolveNativeStoreExecutablePath } from './storeExecutables';

export const ENRICHMENT_CONCURRENCY = 8;
export const BULK_CHUNK_SIZE = 200;

const libraryLog = createLogger('ui.library');
const platformLog = createLogger('ui.platform');

// Workers take the next index in order; results keep the input order.
export async function mapWithConcurrency<T, R>(items: readonly T[], limit: number, fn: (item: T, index: number) => Promise<R>): Promise<R[]> {
  const results = new Array<R>(items.length);
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const i = next++;
      results[i] = await fn(items[i], i);
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, items.length) }, worker));
  return results;
}

interface PathUpdate {
  launchSourceId: string;
  executablePath: string;
}

export async function enrichLibraryInstallPathsAfterSync(): Promise<{ scanned: number; saved: number }> {
  if (!isShellWebview()) return { scanned: 0, saved: 0 };
  const all = await fetchAllLibraryEntriesWithOfflineFallback(LIBRARY_BY_TITLE);
  const kept = all.filter(entryNeedsInstallPathEnrichment);
  if (kept.length === 0) return { scanned: 0, saved: 0 };

  const found = await mapWithConcurrency(kept, ENRICHMENT_CONCURRENCY, async (entry: LibraryEntry) => {
    const source = getDefaultLaunchSource(entry);
    if (!source) return null;
    const path = await resolveNativeStoreExecutablePath(entry, source);
    return path ? { launchSourceId: source.id, executablePath: path } : null;
  });
  const updates = found.filter((u): u is PathUpdate => u != null);
  if (updates.length === 0) return { scanned: kept.length, saved: 0 };

  let saved = 0;
  for (let i = 0; i < updates.length; i += BULK_CHUNK_SIZE) {
    try {
      const answer = await api.patch<{ updated?: number }>('/library/launch-sources/executable-paths/bulk', {
        updates: updates.slice(i, i + BULK_CHUNK_SIZE),
      });
      const n = answer.data?.updated;
      if (typeof n === 'number' && Number.isFinite(n)) saved += n;
    } catch {
      libraryLog.warn('bulk_patch_executable_paths_failed', {}, 'QM-UI-PLATFORM-001');
    }
  }
  if (saved > 0) {
    // Read again, the library stores itself offline with the saved paths.
    try {
      await fetchAllLibraryEntriesWithOfflineFallback(LIBRARY_BY_TITLE);
    } catch {
      // The cache is refreshed again on the next library load.
    }
  }
  return { scanned: kept.length, saved };
}

let enrichmentRunning = false;

export async function runInstallPathEnrichment(queryClient: QueryClientLike): Promise<void> {
  if (enrichmentRunning) return;
  enrichmentRunning = true;
  try {
    const { saved } = await enrichLibraryInstallPathsAfterSync();
    platformLog.info('install_path_enrichment_done', { saved });
    if (saved > 0) {
      for (const queryKey of [qk.games.root, qk.games.offlineSeed, qk.launchInstallState.root, qk.libraryLaunchKind.root]) {
        void queryClient.invalidateQueries({ queryKey });
      }
    }
  } catch {
    platformLog.warn('install_path_enrichment_failed', {}, 'QM-UI-PLATFORM-001');
  } finally {
    enrichmentRunning = false;
  }
}

export function scheduleDeferredInstallPathEnrichment(queryClient: QueryClientLike, entries: readonly LibraryEntry[]): void {
  if (!isShellWebview() || enrichmentRunning || entries.length === 0) return;
  if (!entries.some(entryNeedsInstallPathEnrichment)) return;
  const start = () => void runInstallPathEnrichment(queryClient);
  if (typeof window.requestIdleCallback === 'function') window.requestIdleCallback(start, { timeout: 4000 });
  else setTimeout(start, 800);
}

export function runAfterPlatformLibrarySync(queryClient: QueryClientLike): void {
  platformLog.info('platform_library_sync_followup');
  for (const queryKey of [qk.games.root, qk.games.offlineSeed, qk.platforms.status]) {
    void queryClient.invalidateQueries({ queryKey });
  }
  if (isShellWebview()) void runInstallPathEnrichment(queryClient);
}
