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

export async function fetchLibraryPage(q: LibraryPageQuery): Promise<LibraryPage> {
  if (q.offset !== 0) return requestPage(q);
  await ensureOfflineSynced();
  const cached = await getLibraryCache();
  let page: LibraryPage;
  try {
    page = await requestPage(q);
  } catch (e) {
    // A library stored as empty is an answer too: offline it stays empty.
    if (cached) return { items: cached, offset: 0, total: cached.length };
    throw e;
  }
  // Only a first page that is the whole, unfiltered library may stand in for the offline copy;
  // a search or a partial page would otherwise replace everything stored.
  const unfiltered = !q.search && q.installedOnly !== true;
  if (unfiltered && page.items.length >= page.total) void (page.items.length ? setLibraryCache(page.items) : setLibraryCacheEmpty());
  return page;
}

export async function fetchAllLibraryEntriesWithOfflineFallback(
  q: { search?: string; sortField?: string; sortDir?: string } = {},
): Promise<LibraryEntry[]> {
  const search = q.search?.trim() || undefined;
  const collected: LibraryEntry[] = [];
  try {
    let offset = 0;
    let total = Number.POSITIVE_INFINITY;
    while (offset < total) {
      const page = await fetchLibraryPage({ offset, limit: WHOLE_LIBRARY_PAGE_SIZE, search, sortField: q.sortField, sortDir: q.sortDir });
      total = page.total;
      collected.push(...page.items);
      offset += page.items.length;
      if (page.items.length === 0) break;
    }
    if (collected.length) void setLibraryCache(collected);
    return collected;
  } catch {
    const cached = await getLibraryCache();
    if (cached) return cached;
    throw new Error(translate('library.offlineUnavailable'));
  }
}
