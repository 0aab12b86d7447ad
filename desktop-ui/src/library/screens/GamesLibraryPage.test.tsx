import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { entry } from '../testFixtures';
import { installFakeShell, removeFakeShell } from '../../testing/fakeShell';

const requests: { offset: number; limit: number }[] = [];
let libraryTotal = 0;
let withSteamIds = false;
const events: Record<string, unknown>[] = [];
let offline = false;
let seedEntries: ReturnType<typeof entry>[] = [];
vi.mock('../shellDeps', async (importOriginal) => {
  const real = await importOriginal<typeof import('../shellDeps')>();
  return {
    ...real,
    fetchLibraryPage: async (q: { offset: number; limit: number; search?: string }) => {
      requests.push({ offset: q.offset, limit: q.limit });
      if (offline) {
        // Offline, the first page of a search comes from the offline copy.
        if (!q.search) throw new Error('Network Error');
        const items = seedEntries.filter((e) => e.title.toLowerCase().includes(q.search!.toLowerCase()));
        return { items, offset: 0, total: items.length };
      }
      const n = Math.max(0, Math.min(q.limit, libraryTotal - q.offset));
      const items = Array.from({ length: n }, (_, i) => entry({ userGameId: `u${q.offset + i}`, title: `Game ${q.offset + i}`, steamAppId: withSteamIds ? 100 + q.offset + i : null }));
      return { items, offset: q.offset, total: libraryTotal };
    },
    setLibraryCache: async () => {},
    getLibraryCache: async () => seedEntries,
    api: { post: async (path: string, body: { name: string }) => void events.push({ path, ...body }) },
  };
});

vi.mock('../../auth/AuthState', () => ({ useAuth: () => ({ user: { id: 'user-1' } }) }));

const { GamesLibraryPage } = await import('./GamesLibraryPage');

afterEach(() => {
  cleanup();
  requests.length = 0;
  events.length = 0;
  offline = false;
  seedEntries = [];
  removeFakeShell();
});

it.each([
  [48, false],
  [49, true],
])('a library of %i entries: first page of 48, more to load: %s', async (total, more) => {
  libraryTotal = total;
  render(
    <QueryClientProvider client={new QueryClient()}>
      <GamesLibraryPage />
    </QueryClientProvider>,
  );
  expect(await screen.findByText(`${total} games`)).toBeTruthy();
  expect(requests).toEqual([{ offset: 0, limit: 48 }]);
  expect(screen.getAllByRole('button', { name: /^Game \d+$/ })).toHaveLength(48);
  expect(screen.queryByText('Scroll down to load more') !== null).toBe(more);
});

it('a debounced search asks with the trimmed text once and reports its use', async () => {
  libraryTotal = 3;
  render(
    <QueryClientProvider client={new QueryClient()}>
      <GamesLibraryPage />
    </QueryClientProvider>,
  );
  await screen.findByText('3 games');
  const box = screen.getByRole('searchbox', { name: 'Search games, genres…' });
  fireEvent.change(box, { target: { value: 'h' } });
  fireEvent.change(box, { target: { value: ' hollow ' } });
  await waitFor(() => expect(events.map((e) => e.name)).toContain('library_search_used'));
  expect(events.filter((e) => e.name === 'library_search_used')).toEqual([
    expect.objectContaining({ path: '/telemetry/product-events', screen: 'games_library', queryLength: 6 }),
  ]);
  expect(events.filter((e) => e.name === 'library_page_loaded')).toHaveLength(2);
});

it('offline in the shell, the offline copy is the list; a search shows the answer for the search instead', async () => {
  offline = true;
  seedEntries = ['Hollow Pines', 'Iron Tide', 'Quiet Harbor'].map((title, i) => entry({ userGameId: `seed-${i}`, title }));
  installFakeShell(() => null);
  render(
    <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
      <GamesLibraryPage />
    </QueryClientProvider>,
  );
  expect(await screen.findByText('3 games')).toBeTruthy();
  expect(screen.getAllByTestId('game-card').map((c) => c.getAttribute('aria-label'))).toEqual(['Hollow Pines', 'Iron Tide', 'Quiet Harbor']);
  expect(screen.queryByRole('alert')).toBeNull();
  fireEvent.change(screen.getByRole('searchbox', { name: 'Search games, genres…' }), { target: { value: 'tide' } });
  expect(await screen.findByText('1 game')).toBeTruthy();
  expect(screen.getAllByTestId('game-card').map((c) => c.getAttribute('aria-label'))).toEqual(['Iron Tide']);
});

describe('scrolling to the end of the list', () => {
  let observers: { cb: IntersectionObserverCallback; el: Element }[] = [];
  beforeEach(() => {
    observers = [];
    vi.stubGlobal(
      'IntersectionObserver',
      class {
        constructor(private cb: IntersectionObserverCallback) {}
        observe(el: Element) {
          observers.push({ cb: this.cb, el });
        }
        disconnect() {}
        unobserve() {}
      },
    );
  });
  afterEach(() => vi.unstubAllGlobals());

  const reachEnd = () =>
    act(() => {
      for (const o of observers.filter((x) => x.el.classList.contains('games-more'))) {
        o.cb([{ isIntersecting: true, target: o.el } as IntersectionObserverEntry], {} as IntersectionObserver);
      }
    });

  it.each([
    [48, [{ offset: 0, limit: 48 }]],
    [49, [{ offset: 0, limit: 48 }, { offset: 48, limit: 48 }]],
  ])('a library of %i entries asks for %j', async (total, asked) => {
    libraryTotal = total;
    render(
      <QueryClientProvider client={new QueryClient()}>
        <GamesLibraryPage />
      </QueryClientProvider>,
    );
    await screen.findByText(`${total} games`);
    await reachEnd();
    await waitFor(() => expect(screen.getAllByRole('button', { name: /^Game \d+$/ })).toHaveLength(total));
    await reachEnd();
    expect(requests).toEqual(asked);
    if (total > 48) {
      await waitFor(() => expect(events.map((e) => e.name)).toContain('library_load_more'));
      expect(events.find((e) => e.name === 'library_load_more')).toMatchObject({ pageNumber: 2, loadedCount: 49 });
    }
  });

  it('a launch after scrolling to a second page is reported at most once per 2500 ms', async () => {
    libraryTotal = 49;
    withSteamIds = true;
    let now = 1_000_000;
    const clock = vi.spyOn(Date, 'now').mockImplementation(() => now);
    try {
      render(
        <QueryClientProvider client={new QueryClient()}>
          <GamesLibraryPage />
        </QueryClientProvider>,
      );
      await screen.findByText('49 games');
      fireEvent.click(screen.getByRole('button', { name: 'Icons layout' }));
      // Steam games without a detected install are offered for install; either way the tile launches.
      const tileName = (title: string) => new RegExp(`^(Launch ${title}|Install ${title} via store client)$`);
      const launch = async (title: string) => {
        fireEvent.click(await screen.findByRole('button', { name: tileName(title) }));
        await act(async () => {});
      };
      // One page loaded: a launch is not "after scrolling".
      await launch('Game 1');
      await reachEnd();
      await screen.findByRole('button', { name: tileName('Game 48') });
      await launch('Game 2');
      now += 1000;
      await launch('Game 3');
      now += 2500;
      await launch('Game 4');
      const reported = () => events.filter((e) => e.name === 'library_launch_after_scroll');
      await waitFor(() => expect(reported()).toHaveLength(2));
      expect(reported()[0]).toMatchObject({ screen: 'games_library', pageNumber: 2, loadedCount: 49, queryLength: 0 });
    } finally {
      clock.mockRestore();
      withSteamIds = false;
    }
  });
});
