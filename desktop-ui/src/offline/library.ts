// Library pages from the service, with the shell's offline copy as the fallback when the service
// cannot be reached.
import { LIBRARY_TOTAL_HEADER, api, getTotalFromResponseHeaders } from '../api';
import '../i18n/texts/library';
import { translate } from '../i18n/translate';
import { ensureOfflineSynced } from './replay';
import type { LibraryEntry } from '../api/libraryEntry';
import { getLibraryCache, setLibraryCache, setLibraryCacheEmpty } from './shellStore';

export interface LibraryPage {
  items: LibraryEntry[];
  offset: number;
  total: number;
}

export interface LibraryPageQuery {
  offset: number;
  limit: number;
  search?: string;
  sortField?: string;
  sortDir?: string;
  installedOnly?: boolean;
}

export const WHOLE_LIBRARY_PAGE_SIZE = 200;
/** Title order, A first: the order in which the warm-up, the dashboard and the pickers ask for the library. */
export const LIBRARY_BY_TITLE = { sortField: 'title', sortDir: 'asc' } as const;

export function isLibraryListFullyLoaded(pages: readonly LibraryPage[]): boolean {
  const last = pages[pages.length - 1];
  if (!last) return false;
  return last.items.length === 0 || last.offset + last.items.length >= last.total;
}

async function requestPage(q: LibraryPageQuery): Promise<LibraryPage> {
  const params: Record<string, string | number | boolean> = { offset: q.offset, limit: q.limit };
  if (q.search) params.search = q.search;
  if (q.sortField) params.sortField = q.sortField;
  if (q.sortDir) params.sortDir = q.sortDir;
  if (q.installedOnly === true) params.installedOnly = true;
  const res = await api.get<LibraryEntry[]>('/games', { params });
  const items = Array.isArray(res.data) ? res.data : [];
  const total = getTotalFromResponseHeaders(res.headers, LIBRARY_TOTAL_HEADER) ?? q.offset + items.length;
  return { items, offset: q.offset, total };
}

// Only the whole library as the service answers it, unfiltered, may replace the offline copy: a
// search, the installed-only filter or a partial list would otherwise replace everything stored.
// An empty library is stored as empty. Not awaited: a page is never held up by the write.
function storeWholeLibrary(items: LibraryEntry[]): void {
  void (items.length ? setLibraryCache(items) : setLibraryCacheEmpty());
}

const isUnfiltered = (q: { search?: string; installedOnly?: boolean }) => !q.search && q.installedOnly !== true;

/** A first page, from the service or (`fromCache`) the offline copy when the service cannot be reached. */
async function firstPage(q: LibraryPageQuery): Promise<{ page: LibraryPage; fromCache: boolean }> {
  await ensureOfflineSynced();
  // Read for the fallback, beside the request: a large copy takes the shell a while to answer.
  const stored = getLibraryCache();
  try {
    return { page: await requestPage(q), fromCache: false };
  } catch (e) {
    // A library stored as empty is an answer too: offline it stays empty.
    const cached = await stored;
    if (cached) return { page: { items: cached, offset: 0, total: cached.length }, fromCache: true };
    throw e;
  }
}

export async function fetchLibraryPage(q: LibraryPageQuery): Promise<LibraryPage> {
  if (q.offset !== 0) return requestPage(q);
  const { page, fromCache } = await firstPage(q);
  if (!fromCache && isUnfiltered(q) && page.items.length >= page.total) storeWholeLibrary(page.items);
  return page;
}

export async function fetchAllLibraryEntriesWithOfflineFallback(
  q: { search?: string; sortField?: string; sortDir?: string } = {},
): Promise<LibraryEntry[]> {
  const search = q.search?.trim() || undefined;
  try {
    const first = await firstPage({ offset: 0, limit: WHOLE_LIBRARY_PAGE_SIZE, search, sortField: q.sortField, sortDir: q.sortDir });
    // Offline the stored copy is the answer, as it is.
    if (first.fromCache) return first.page.items;
    const collected = [...first.page.items];
    let total = first.page.total;
    let offset = collected.length;
    while (offset < total && offset > 0) {
      const page = await requestPage({ offset, limit: WHOLE_LIBRARY_PAGE_SIZE, search, sortField: q.sortField, sortDir: q.sortDir });
      total = page.total;
      collected.push(...page.items);
      offset += page.items.length;
      if (page.items.length === 0) break;
    }
    if (!search) storeWholeLibrary(collected);
    return collected;
  } catch {
    const cached = await getLibraryCache();
    if (cached) return cached;
    throw new Error(translate('library.offlineUnavailable'));
  }
}
