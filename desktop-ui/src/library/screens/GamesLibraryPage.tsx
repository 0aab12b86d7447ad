import { useCallback, useEffect, useMemo, useRef, useState } from 'react';

import { fetchLibraryPage, getLibraryCache, isLibraryListFullyLoaded, isShellWebview, setLibraryCache } from '../shellDeps';
import {
  filterByStore,
  groupEntries,
  LIBRARY_PAGE_SIZE,
  libraryCounterText,
  nextLibraryPageOffset,
  type Grouping,
  type LibraryPage,
  type StoreFilter,
} from '../recentActivity';
import type { LibraryEntry } from '../types';
import { AddGameModal } from './AddGameModal';
import { GameCard } from './GameCard';
import { emitLibraryProductEvent } from './productEvents';
import { GameDetailModal } from './GameDetailModal';

const SEARCH_DEBOUNCE_MS = 350;

function useDebounced(value: string, ms: number): string {
  const [v, setV] = useState(value);
  useEffect(() => {
    const t = setTimeout(() => setV(value), ms);
    return () => clearTimeout(t);
  }, [value, ms]);
  return v;
}

export function GamesLibraryPage({ onOpenDetails }: { onOpenDetails?: (e: LibraryEntry) => void } = {}) {
  const [searchInput, setSearchInput] = useState('');
  const search = useDebounced(searchInput.trim(), SEARCH_DEBOUNCE_MS);
  const [sortField, setSortField] = useState('title');
  const [sortDir, setSortDir] = useState<'asc' | 'desc'>('asc');
  const [grouping, setGrouping] = useState<Grouping>('none');
  const [storeFilter, setStoreFilter] = useState<StoreFilter>('all');
  const [installedOnly, setInstalledOnly] = useState(false);
  const [seed, setSeed] = useState<LibraryEntry[]>([]);
  const [pages, setPages] = useState<LibraryPage[]>([]);
  const [loading, setLoading] = useState(false);
  const [failed, setFailed] = useState(false);
  const generation = useRef(0);

  useEffect(() => {
    if (!isShellWebview()) return;
    void getLibraryCache().then(setSeed);
  }, []);

  const loadPage = useCallback(
    async (offset: number, gen: number) => {
      setLoading(true);
      try {
        const page = await fetchLibraryPage({
          offset,
          limit: LIBRARY_PAGE_SIZE,
          search: search || undefined,
          sortField,
          sortDir,
          installedOnly: installedOnly || undefined,
        });
        if (gen !== generation.current) return;
        setFailed(false);
        setPages((old) => (offset === 0 ? [page] : [...old, page]));
      } catch {
        if (gen === generation.current) setFailed(true);
      } finally {
        if (gen === generation.current) setLoading(false);
      }
    },
    [search, sortField, sortDir, installedOnly],
  );

  // A new key starts again from the first page; the previous list stays until it answers.
  useEffect(() => {
    const gen = ++generation.current;
    void loadPage(0, gen);
  }, [loadPage]);

  const loaded = pages.flatMap((p) => p.items);
  const useSeed = loaded.length === 0 && !search && !installedOnly;
  const shown = loaded.length > 0 ? loaded : useSeed ? seed : [];
  const total = pages[0]?.total ?? shown.length;
  const next = pages.length ? nextLibraryPageOffset(pages[pages.length - 1]) : undefined;

  useEffect(() => {
    if (pages.length && isLibraryListFullyLoaded(pages as never) && loaded.length && !search && !installedOnly) {
      void setLibraryCache(loaded);
    }
    // Written once per completed load.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [pages]);

  const sentinel = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    const el = sentinel.current;
    if (!el || typeof IntersectionObserver === 'undefined') return;
    const io = new IntersectionObserver(
      (items) => {
        if (items.some((i) => i.isIntersecting) && next !== undefined && !loading) void loadPage(next, generation.current);
      },
      { rootMargin: '240px', threshold: 0 },
    );
    io.observe(el);
    return () => io.disconnect();
  }, [next, loading, loadPage]);

  const lastSearch = useRef('');
  useEffect(() => {
    if (search && search !== lastSearch.current) emitLibraryProductEvent('library_search_used', { queryLength: search.length });
    lastSearch.current = search;
  }, [search]);

  const firstPageSeen = useRef(new Set<string>());
  const maxPages = useRef(0);
  useEffect(() => {
    if (pages.length === 0) return;
    const combo = JSON.stringify([search, sortField, sortDir]);
    if (!firstPageSeen.current.has(combo)) {
      firstPageSeen.current.add(combo);
      emitLibraryProductEvent('library_page_loaded', { pageNumber: 1, loadedCount: pages[0].items.length, queryLength: search.length });
    }
    if (pages.length >= 2 && pages.length > maxPages.current) {
      emitLibraryProductEvent('library_load_more', { pageNumber: pages.length, loadedCount: loaded.length, queryLength: search.length });
    }
    maxPages.current = Math.max(maxPages.current, pages.length);
    // Counted once per loaded page.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [pages]);

  const visible = useMemo(() => filterByStore(shown, storeFilter), [shown, storeFilter]);
  const groups = groupEntries(visible, grouping);
  const clearFilters = () => {
    setSearchInput('');
    setStoreFilter('all');
    setInstalledOnly(false);
  };
  const [selected, setSelected] = useState<LibraryEntry | null>(null);
  const [adding, setAdding] = useState(false);
  const open = onOpenDetails ?? setSelected;

  return (
    <main className="games-library" aria-label="All games">
      <button type="button" onClick={() => setAdding(true)}>
        Add games
      </button>
      <AddGameModal open={adding} onClose={() => setAdding(false)} />
      <div className="games-toolbar">
        <input type="search" aria-label="Search" value={searchInput} onChange={(e) => setSearchInput(e.target.value)} />
        <select aria-label="Store" value={storeFilter} onChange={(e) => setStoreFilter(e.target.value as StoreFilter)}>
          <option value="all">All</option>
          <option value="steam">Steam</option>
          <option value="epic">Epic</option>
        </select>
        <select aria-label="Sort" value={`${sortField}:${sortDir}`} onChange={(e) => {
          const [f, d] = e.target.value.split(':');
          setSortField(f);
          setSortDir(d as 'asc' | 'desc');
        }}>
          <option value="title:asc">Title</option>
          <option value="playtime:desc">Playtime</option>
          <option value="lastLaunchedAt:desc">Last launched</option>
          <option value="addedAt:desc">Added</option>
          <option value="genre:asc">Genre</option>
        </select>
        <select aria-label="Group" value={grouping} onChange={(e) => setGrouping(e.target.value as Grouping)}>
          <option value="none">No grouping</option>
          <option value="genre">Genre</option>
          <option value="source">Source</option>
          <option value="developer">Developer</option>
        </select>
        <label>
          <input type="checkbox" checked={installedOnly} onChange={(e) => setInstalledOnly(e.target.checked)} /> Installed locally only
        </label>
        <span className="games-counter">{libraryCounterText(visible.length, total, visible.length !== shown.length)}</span>
      </div>
      {failed && shown.length === 0 && <p role="alert">Could not load library. Check your connection and try refreshing.</p>}
      {!failed && !loading && pages.length > 0 && visible.length === 0 && (
        <div className="games-empty">
          <p>No games match</p>
          <p>Try a different search term or remove the active filters.</p>
          <button type="button" onClick={clearFilters}>
            Clear filters
          </button>
        </div>
      )}
      {groups.map((g) => (
        <section key={g.heading ?? 'all'}>
          {g.heading && <h3>{g.heading}</h3>}
          <div className="games-grid">
            {g.entries.map((e) => (
              <GameCard key={e.userGameId} entry={e} onOpen={open} />
            ))}
          </div>
        </section>
      ))}
      <div ref={sentinel} className="games-more">
        {next !== undefined && (loading ? <span className="spinner" aria-label="Loading" /> : 'Scroll down to load more')}
      </div>
      <GameDetailModal entry={selected} onClose={() => setSelected(null)} />
    </main>
  );
}
