// The All games tab: a paged, searchable list of the whole library with the offline copy as its
// first screen, three views, store filter, grouping and the launch of a game from its tile.
import { useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';

import type { LibraryEntry } from '../../api/libraryEntry';
import { useDebounced } from '../../components/useDebounced';
import { useAuth } from '../../auth/AuthState';
import { useTranslation } from '../../i18n/I18nProvider';
import '../../i18n/texts/dashboard';
import '../../i18n/texts/library';
import '../../i18n/texts/platforms';
import '../../i18n/texts/shell';
import type { LaunchOptions } from '../../launch/launchGame';
import { qk } from '../../query/keys';
import { patchLibraryEntryLastLaunched } from '../lastPlayed';
import { setOfflineSeed, useLibraryList, useOfflineSeed } from '../queries';
import {
  LIBRARY_PAGE_SIZE,
  filterByStore,
  firstOfGroups,
  groupEntries,
  libraryCounterText,
  type Grouping,
  type StoreFilter,
} from '../recentActivity';
import { isLibraryListFullyLoaded } from '../../offline/library';
import { setLibraryCache } from '../../offline/shellStore';
import { UNKEYED_TEXTS } from '../texts';
import { AddGameModal } from './AddGameModal';
import { GameCard, GameIconTile, GameListRow, GameTileSkeleton } from './GameCard';
import { GameDetailModal } from './GameDetailModal';
import { LibraryOnboardingBanner } from './OnboardingBanner';
import { emitLibraryProductEvent } from './productEvents';
import { SortGroupMenu, type SortDir, type SortField } from './SortGroupMenu';
import './libraryScreens.css';
import './GamesLibraryPage.css';

/** The library's search waits a little longer than the friends and sessions searches. */
export const LIBRARY_SEARCH_DEBOUNCE_MS = 350;
export const LAUNCH_AFTER_SCROLL_MIN_GAP_MS = 2500;

export type LibraryView = 'covers' | 'icons' | 'list';
const VIEWS: { value: LibraryView; key: string; glyph: string }[] = [
  { value: 'covers', key: 'library.toolbar.coversLayoutAria', glyph: '▦' },
  { value: 'icons', key: 'library.toolbar.iconsLayoutAria', glyph: '▤' },
  { value: 'list', key: 'library.toolbar.listLayoutAria', glyph: '☰' },
];

export function GamesLibraryPage({ onOpenDetails }: { onOpenDetails?: (e: LibraryEntry) => void } = {}) {
  const { t } = useTranslation();
  const { user } = useAuth();
  const queryClient = useQueryClient();
  const [searchInput, setSearchInput] = useState('');
  const search = useDebounced(searchInput.trim(), LIBRARY_SEARCH_DEBOUNCE_MS);
  const [sortField, setSortField] = useState<SortField>('title');
  const [sortDir, setSortDir] = useState<SortDir>('asc');
  const [grouping, setGrouping] = useState<Grouping>('none');
  const [view, setView] = useState<LibraryView>('covers');
  const [storeFilter, setStoreFilter] = useState<StoreFilter>('all');
  const [installedOnly, setInstalledOnly] = useState(false);
  const [selected, setSelected] = useState<LibraryEntry | null>(null);
  const [adding, setAdding] = useState(false);
  const seed = useOfflineSeed();

  const list = useLibraryList({ search, sortField, sortDir, installedOnly }, { enabled: user != null, seed });

  const pages = useMemo(() => list.data?.pages ?? [], [list.data]);
  const loaded = useMemo(() => pages.flatMap((p) => p.items), [pages]);
  // The offline copy stands in only until the list has an answer: an empty answer is shown empty.
  const shown = pages.length > 0 ? loaded : !search && !installedOnly ? seed : [];
  const total = pages[0]?.total ?? shown.length;
  const fromService = list.isSuccess && list.dataUpdatedAt > 0 && !list.isPlaceholderData;

  // A complete, unfiltered list is the new offline copy, and the page's seed from now on. A list
  // of one page was stored by its fetch already (an empty one too).
  useEffect(() => {
    if (!fromService || !isLibraryListFullyLoaded(pages) || search || installedOnly) return;
    setOfflineSeed(queryClient, loaded);
    if (pages.length > 1) void setLibraryCache(loaded);
    // Written once per loaded list.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [pages, fromService]);

  const visible = useMemo(() => filterByStore(shown, storeFilter), [shown, storeFilter]);
  const groups = useMemo(() => groupEntries(visible, grouping), [visible, grouping]);

  // The list renders a page at a time, as far as it was scrolled: the entries held (the offline
  // copy holds the whole library) may be thousands. Another list starts again at one page.
  const listKey = JSON.stringify([search, sortField, sortDir, installedOnly, storeFilter, grouping]);
  const [rendered, setRendered] = useState({ listKey, count: LIBRARY_PAGE_SIZE });
  const renderedCount = rendered.listKey === listKey ? rendered.count : LIBRARY_PAGE_SIZE;
  const onScreen = useMemo(() => firstOfGroups(groups, renderedCount), [groups, renderedCount]);
  const moreHeld = renderedCount < visible.length;

  const sentinel = useRef<HTMLDivElement | null>(null);
  const { hasNextPage, isFetchingNextPage, fetchNextPage } = list;
  useEffect(() => {
    const el = sentinel.current;
    if (!el || typeof IntersectionObserver === 'undefined') return;
    const renderMore = () => setRendered({ listKey, count: renderedCount + LIBRARY_PAGE_SIZE });
    const io = new IntersectionObserver(
      (items) => {
        if (!items.some((i) => i.isIntersecting)) return;
        if (moreHeld) renderMore();
        else if (hasNextPage && !isFetchingNextPage) {
          void fetchNextPage();
          renderMore();
        }
      },
      { rootMargin: '240px', threshold: 0 },
    );
    io.observe(el);
    return () => io.disconnect();
  }, [hasNextPage, isFetchingNextPage, fetchNextPage, moreHeld, listKey, renderedCount]);

  // Product events of the tab.
  const lastSearch = useRef('');
  useEffect(() => {
    if (search && search !== lastSearch.current) emitLibraryProductEvent('library_search_used', { queryLength: search.length });
    lastSearch.current = search;
  }, [search]);

  const firstPageSeen = useRef(new Set<string>());
  const maxPages = useRef(0);
  useEffect(() => {
    if (!fromService || pages.length === 0) return;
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
  }, [pages, fromService]);

  const scrollState = useRef({ pages: 0, loaded: 0, queryLength: 0 });
  scrollState.current = { pages: pages.length, loaded: shown.length, queryLength: search.length };
  const lastScrollLaunch = useRef<number | null>(null);
  const launchOpts = useMemo<LaunchOptions>(
    () => ({
      onLaunchRecorded: (id) => {
        void patchLibraryEntryLastLaunched(queryClient, id);
        void queryClient.invalidateQueries({ queryKey: qk.games.root });
        void queryClient.invalidateQueries({ queryKey: qk.libraryLaunchKind.root });
      },
      onLaunchCompleted: () => {
        const s = scrollState.current;
        const now = Date.now();
        if (s.pages < 2) return;
        if (lastScrollLaunch.current !== null && now - lastScrollLaunch.current < LAUNCH_AFTER_SCROLL_MIN_GAP_MS) return;
        lastScrollLaunch.current = now;
        emitLibraryProductEvent('library_launch_after_scroll', { pageNumber: s.pages, loadedCount: s.loaded, queryLength: s.queryLength });
      },
    }),
    [queryClient],
  );

  const clearFilters = useCallback(() => {
    setSearchInput('');
    setStoreFilter('all');
    setInstalledOnly(false);
  }, []);
  const open = onOpenDetails ?? setSelected;
  // The dialog shows the entry as the screen now holds it, so a change made there shows at once.
  const selectedNow = selected ? (shown.find((e) => e.userGameId === selected.userGameId) ?? selected) : null;

  const firstLoad = shown.length === 0 && (list.isLoading || (list.isFetching && pages.length === 0));
  const failed = list.isError && shown.length === 0;
  const empty = !failed && !firstLoad && visible.length === 0 && (pages.length > 0 || !list.isFetching);
  // Nothing to filter away: the library itself has no games.
  const filtered = search !== '' || installedOnly || storeFilter !== 'all';
  // The search box is named by its placeholder text.
  const searchText = t('library.toolbar.searchPlaceholder');

  return (
    <div className="games-library" data-testid="games-library">
      <LibraryOnboardingBanner userId={user?.id} />
      <div className="games-library__top">
        <button type="button" className="button button--primary" onClick={() => setAdding(true)}>
          <span aria-hidden="true">+ </span>
          {t('dashboard.addGames')}
        </button>
        <span className="games-counter" data-testid="games-counter">
          {libraryCounterText(visible.length, total, visible.length !== shown.length)}
        </span>
      </div>
      <div className="games-toolbar" role="toolbar">
        <input
          type="search"
          className="input games-toolbar__search"
          aria-label={searchText}
          placeholder={searchText}
          value={searchInput}
          onChange={(e) => setSearchInput(e.target.value)}
        />
        <div className="games-segmented" role="group" aria-label={t('library.toolbar.filterByStoreAria')}>
          {(['all', 'steam', 'epic'] as const).map((f) => (
            <button
              key={f}
              type="button"
              className={storeFilter === f ? 'is-active' : undefined}
              aria-pressed={storeFilter === f}
              aria-label={
                f === 'all'
                  ? t('library.toolbar.allStoresAria')
                  : t('library.toolbar.storeFilterAria', { store: t(f === 'steam' ? 'platforms.storeSteam' : 'platforms.storeEpicShort') })
              }
              onClick={() => setStoreFilter(f)}
            >
              {f === 'all' ? t('library.toolbar.allStores') : t(f === 'steam' ? 'platforms.storeSteam' : 'platforms.storeEpicShort')}
            </button>
          ))}
        </div>
        <SortGroupMenu
          value={{ sortField, sortDir, grouping, installedOnly }}
          onChange={{ sortField: setSortField, sortDir: setSortDir, grouping: setGrouping, installedOnly: setInstalledOnly }}
        />
        <div className="games-segmented" role="group" aria-label={t('library.toolbar.layoutAria')}>
          {VIEWS.map((v) => (
            <button
              key={v.value}
              type="button"
              className={view === v.value ? 'is-active' : undefined}
              aria-pressed={view === v.value}
              aria-label={t(v.key)}
              onClick={() => setView(v.value)}
            >
              {v.glyph}
            </button>
          ))}
        </div>
      </div>

      {failed && (
        <p className="games-library__error" role="alert">
          {UNKEYED_TEXTS.loadFailed}
        </p>
      )}
      {firstLoad && !failed && (
        <div className={`games-grid games-grid--${view}`} aria-busy="true" aria-label={t('shell.loadingLibraryAria')}>
          {Array.from({ length: 12 }, (_, i) => (
            <GameTileSkeleton key={i} view={view} />
          ))}
        </div>
      )}
      {empty && filtered && (
        <div className="games-empty">
          <p className="games-empty__title">{t('library.empty.noMatch')}</p>
          <p>{t('library.empty.noMatchDescription')}</p>
          <button type="button" className="button button--ghost" onClick={clearFilters}>
            {t('library.empty.clearFilters')}
          </button>
        </div>
      )}
      {empty && !filtered && (
        <div className="games-empty">
          <p className="games-empty__title">{t('library.empty.noGames')}</p>
          <p>{t('library.empty.noGamesDescription')}</p>
        </div>
      )}
      {onScreen.map((g) =>
        g.entries.length === 0 ? null : (
          <section key={g.heading ?? 'all'} className="games-group">
            {g.heading && <h3 className="games-group__heading">{g.heading}</h3>}
            <div className={`games-grid games-grid--${view}`} role={view === 'list' ? 'list' : undefined}>
              {g.entries.map((e) =>
                view === 'covers' ? (
                  <GameCard key={e.userGameId} entry={e} onOpen={open} />
                ) : view === 'icons' ? (
                  <GameIconTile key={e.userGameId} entry={e} launchOpts={launchOpts} onOpen={open} />
                ) : (
                  <GameListRow key={e.userGameId} entry={e} launchOpts={launchOpts} onOpen={open} />
                ),
              )}
            </div>
          </section>
        ),
      )}
      <div ref={sentinel} className="games-more">
        {(hasNextPage || moreHeld) &&
          (isFetchingNextPage ? (
            <span className="spinner" role="status" aria-label={t('shell.loadingMoreGamesAria')} />
          ) : (
            t('library.launch.scrollLoadMore')
          ))}
      </div>
      <AddGameModal open={adding} onClose={() => setAdding(false)} />
      <GameDetailModal entry={selectedNow} onClose={() => setSelected(null)} />
    </div>
  );
}
