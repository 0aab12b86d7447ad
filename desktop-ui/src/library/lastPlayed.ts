// After a play session ends, show the new "last played" time at once, in the cached library
// pages and in the offline copy, without waiting for a refetch.
import { getLibraryCache, setLibraryCache, type QueryClientLike } from './shellDeps';
import type { LibraryEntry } from './types';

function patchList(list: unknown, userGameId: string, at: string): unknown {
  if (!Array.isArray(list)) return list;
  let touched = false;
  const next = list.map((e: LibraryEntry) => {
    if (e?.userGameId !== userGameId) return e;
    touched = true;
    return { ...e, lastPlayedEndedAt: at };
  });
  return touched ? next : list;
}

function patchCached(old: unknown, userGameId: string, at: string): unknown {
  if (Array.isArray(old)) return patchList(old, userGameId, at);
  if (old && typeof old === 'object') {
    const o = old as { items?: unknown; pages?: unknown[] };
    if (Array.isArray(o.pages)) return { ...o, pages: o.pages.map((p) => patchCached(p, userGameId, at)) };
    if (Array.isArray(o.items)) return { ...o, items: patchList(o.items, userGameId, at) };
  }
  return old;
}

export async function patchLibraryEntryLastPlayedEnded(queryClient: QueryClientLike, userGameId: string, at: string): Promise<void> {
  queryClient.setQueriesData?.({ queryKey: ['games'] }, (old) => patchCached(old, userGameId, at));
  const cached = await getLibraryCache();
  if (cached.some((e) => e.userGameId === userGameId)) {
    await setLibraryCache(patchList(cached, userGameId, at) as LibraryEntry[]);
  }
}
