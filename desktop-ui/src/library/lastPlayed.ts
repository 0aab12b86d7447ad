// After a play session ends, show the new "last played" time at once, in the cached library
// pages and in the offline copy, without waiting for a refetch.
import type { LibraryEntry } from '../api/libraryEntry';
import { getLibraryCache, setLibraryCache } from '../offline/shellStore';
import type { QueryClientLike } from '../query/client';
import { qk } from '../query/keys';

type Member = 'lastLaunchedAt' | 'lastPlayedEndedAt';

function patchList(list: unknown, userGameId: string, at: string, member: Member = 'lastPlayedEndedAt'): unknown {
  if (!Array.isArray(list)) return list;
  let touched = false;
  const next = list.map((e: LibraryEntry) => {
    if (e?.userGameId !== userGameId) return e;
    touched = true;
    return { ...e, [member]: at };
  });
  return touched ? next : list;
}

function patchCached(old: unknown, userGameId: string, at: string, member: Member): unknown {
  if (Array.isArray(old)) return patchList(old, userGameId, at, member);
  if (old && typeof old === 'object') {
    const o = old as { items?: unknown; pages?: unknown[] };
    if (Array.isArray(o.pages)) return { ...o, pages: o.pages.map((p) => patchCached(p, userGameId, at, member)) };
    if (Array.isArray(o.items)) return { ...o, items: patchList(o.items, userGameId, at, member) };
  }
  return old;
}

// Each patch reads, changes and writes back the whole offline copy: one at a time, or the later
// write would carry the copy from before the earlier one's change.
let offlinePatches: Promise<void> = Promise.resolve();

async function patchOfflineCopy(userGameId: string, at: string, member: Member): Promise<void> {
  const cached = (await getLibraryCache()) ?? [];
  if (cached.some((e) => e.userGameId === userGameId)) {
    await setLibraryCache(patchList(cached, userGameId, at, member) as LibraryEntry[]);
  }
}

function patchEverywhere(queryClient: QueryClientLike, userGameId: string, at: string, member: Member): Promise<void> {
  queryClient.setQueriesData?.({ queryKey: qk.games.root }, (old) => patchCached(old, userGameId, at, member));
  const patched = offlinePatches.then(() => patchOfflineCopy(userGameId, at, member));
  offlinePatches = patched.catch(() => {});
  return patched;
}

export function patchLibraryEntryLastPlayedEnded(queryClient: QueryClientLike, userGameId: string, at = new Date().toISOString()) {
  return patchEverywhere(queryClient, userGameId, at, 'lastPlayedEndedAt');
}

export function patchLibraryEntryLastLaunched(queryClient: QueryClientLike, userGameId: string, at = new Date().toISOString()) {
  return patchEverywhere(queryClient, userGameId, at, 'lastLaunchedAt');
}
