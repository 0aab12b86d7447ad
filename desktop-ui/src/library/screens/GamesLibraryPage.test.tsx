import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import { markAuthSessionReady } from '../../api';
import { ConfirmDialogProvider, alertDialog } from '../../frame/ConfirmDialog';
import { switchOfflineUser } from '../../offline/shellStore';
import { installFakeApi, json, type FakeApi } from '../../testing/fakeApi';
import { installFakeShell, removeFakeShell } from '../../testing/fakeShell';
import { entry } from '../testFixtures';
import { GamesLibraryPage } from './GamesLibraryPage';

vi.mock('../../auth/AuthState', () => ({ useAuth: () => ({ user: { id: 'user-1' } }) }));

let libraryTotal = 0;
let withSteamIds = false;
let offline = false;
let seedEntries: ReturnType<typeof entry>[] = [];
let fake: FakeApi;

const requests = () => fake.of('GET', '/games').map((r) => ({ offset: Number(r.query.offset), limit: Number(r.query.limit) }));
const events = () => fake.of('POST', '/telemetry/product-events').map((r): Record<string, unknown> => ({ path: r.url.pathname, ...(r.body as object) }));

function showPage(client = new QueryClient()) {
  render(
    <QueryClientProvider client={client}>
      <GamesLibraryPage />
    </QueryClientProvider>,
  );
}

beforeAll(async () => {
  markAuthSessionReady();
  await switchOfflineUser('user-1');
});
beforeEach(() => {
  fake = installFakeApi();
  fake.on('GET /games', (req) => {
    const { search } = req.query;
    if (offline) {
      // The service cannot be reached for the list, but answers the search.
      if (!search) return 'network-error';
      const items = seedEntries.filter((e) => e.title.toLowerCase().includes(search.toLowerCase()));
      return json(200, items, { 'x-library-total': String(items.length) });
    }
    const offset = Number(req.query.offset);
    const n = Math.max(0, Math.min(Number(req.query.limit), libraryTotal - offset));
    const items = Array.from({ length: n }, (_, i) => entry({ userGameId: `u${offset + i}`, title: `Game ${offset + i}`, steamAppId: withSteamIds ? 100 + offset + i : null }));
    return json(200, items, { 'x-library-total': String(libraryTotal) });
  });
});

afterEach(() => {
  cleanup();
  offline = false;
  seedEntries = [];
  removeFakeShell();
});

it.each([
  [48, false],
  [49, true],
])('a library of %i entries: first page of 48, more to load: %s', async (total, more) => {
  libraryTotal = total;
  showPage();
  expect(await screen.findByText(`${total} games`)).toBeTruthy();
  expect(requests()).toEqual([{ offset: 0, limit: 48 }]);
  expect(screen.getAllByRole('button', { name: /^Game \d+$/ })).toHaveLength(48);
  expect(screen.queryByText('Scroll down to load more') !== null).toBe(more);
});

it('a debounced search asks with the trimmed text once and reports its use', async () => {
  libraryTotal = 3;
  showPage();
  await screen.findByText('3 games');
  const box = screen.getByRole('searchbox', { name: 'Search games, genres…' });
  fireEvent.change(box, { target: { value: 'h' } });
  fireEvent.change(box, { target: { value: ' hollow ' } });
  await waitFor(() => expect(events().map((e) => e.name)).toContain('library_search_used'));
  expect(events().filter((e) => e.name === 'library_search_used')).toEqual([
    expect.objectContaining({ path: '/telemetry/product-events', screen: 'games_library', queryLength: 6 }),
  ]);
  expect(events().filter((e) => e.name === 'library_page_loaded')).toHaveLength(2);
});

it('offline in the shell, the offline copy is the list; a search shows the answer for the search instead', async () => {
  offline = true;
  seedEntries = ['Hollow Pines', 'Iron Tide', 'Quiet Harbor'].map((title, i) => entry({ userGameId: `seed-${i}`, title }));
  installFakeShell().library = seedEntries.map((e) => JSON.stringify(e));
  showPage(new QueryClient({ defaultOptions: { queries: { retry: false } } }));
  expect(await screen.findByText('3 games')).toBeTruthy();
  expect(screen.getAllByTestId('game-card').map((c) => c.getAttribute('aria-label'))).toEqual(['Hollow Pines', 'Iron Tide', 'Quiet Harbor']);
  expect(screen.queryByRole('alert')).toBeNull();
  fireEvent.change(screen.getByRole('searchbox', { name: 'Search games, genres…' }), { target: { value: 'tide' } });
  expect(await screen.findByText('1 game')).toBeTruthy();
  expect(screen.getAllByTestId('game-card').map((c) => c.getAttribute('aria-label'))).toEqual(['Iron Tide']);
});

it('"Sort & group" closes when a question opens over it, so it never stays open behind it', async () => {
  libraryTotal = 3;
  const { container } = render(
    <QueryClientProvider client={new QueryClient()}>
      <ConfirmDialogProvider>
        <GamesLibraryPage />
      </ConfirmDialogProvider>
    </QueryClientProvider>,
  );
  await screen.findByText('3 games');
  fireEvent.click(screen.getByRole('button', { name: /^Sort & group/ }));
  expect(container.querySelector('.menu-panel')).not.toBeNull();
  act(() => void alertDialog('The game could not start.'));
  expect(await screen.findByRole('dialog', { name: 'The game could not start.' })).toBeTruthy();
  expect(container.querySelector('.menu-panel')).toBeNull();
});

it('a library the service answers as empty is shown empty, not as the offline copy it replaces', async () => {
  libraryTotal = 0;
  seedEntries = ['Hollow Pines', 'Iron Tide'].map((title, i) => entry({ userGameId: `seed-${i}`, title }));
  const shell = installFakeShell();
  shell.library = seedEntries.map((e) => JSON.stringify(e));
  const client = new QueryClient();
  // The launcher's warm-up has put the offline copy into the seed before the tab shows.
  client.setQueryData(['games', 'offline-seed'], seedEntries);
  showPage(client);
  expect(await screen.findByText('0 games')).toBeTruthy();
  await waitFor(() => expect(screen.queryAllByTestId('game-card')).toHaveLength(0));
  expect(screen.getByText('Your library is empty')).toBeTruthy();
  expect(screen.queryByText('No games match')).toBeNull();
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
    showPage();
    await screen.findByText(`${total} games`);
    await reachEnd();
    await waitFor(() => expect(screen.getAllByRole('button', { name: /^Game \d+$/ })).toHaveLength(total));
    await reachEnd();
    expect(requests()).toEqual(asked);
    if (total > 48) {
      await waitFor(() => expect(events().map((e) => e.name)).toContain('library_load_more'));
      expect(events().find((e) => e.name === 'library_load_more')).toMatchObject({ pageNumber: 2, loadedCount: 49 });
    }
  });

  it.each([
    ['of one page', 3],
    ['of two pages, once both are loaded', 49],
  ])('a library %s is stored offline once', async (_n, total) => {
    libraryTotal = total;
    const shell = installFakeShell();
    showPage();
    await screen.findByText(`${total} games`);
    await reachEnd();
    await waitFor(() => expect(screen.getAllByRole('button', { name: /^Game \d+$/ })).toHaveLength(total));
    await waitFor(() => expect(shell.library).toHaveLength(total));
    await act(async () => {});
    expect(shell.args('offline_set_library')).toHaveLength(1);
  });

  it('offline, the stored library is rendered 48 at a time as the list is scrolled; another grouping starts again at 48', async () => {
    offline = true;
    seedEntries = Array.from({ length: 100 }, (_, i) => entry({ userGameId: `s${i}`, title: `Game ${i}`, genre: i < 60 ? 'Action' : 'Puzzle' }));
    installFakeShell().library = seedEntries.map((e) => JSON.stringify(e));
    showPage(new QueryClient({ defaultOptions: { queries: { retry: false } } }));
    await screen.findByText('100 games');
    const cards = () => screen.getAllByTestId('game-card').map((c) => c.getAttribute('aria-label'));
    const titles = (from: number, to: number) => seedEntries.slice(from, to).map((e) => e.title);
    expect(cards()).toEqual(titles(0, 48));
    expect(screen.getByText('Scroll down to load more')).toBeTruthy();
    await reachEnd();
    expect(cards()).toEqual(titles(0, 96));
    await reachEnd();
    expect(cards()).toEqual(titles(0, 100));
    expect(screen.queryByText('Scroll down to load more')).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: /^Sort & group/ }));
    fireEvent.change(screen.getByRole('combobox', { name: 'Group by' }), { target: { value: 'genre' } });
    expect(screen.getAllByRole('heading', { level: 3 }).map((h) => h.textContent)).toEqual(['Action (60)']);
    expect(cards()).toEqual(titles(0, 48));
    await reachEnd();
    expect(screen.getAllByRole('heading', { level: 3 }).map((h) => h.textContent)).toEqual(['Action (60)', 'Puzzle (40)']);
    expect(cards()).toEqual(titles(0, 96));
    expect(requests().every((r) => r.offset === 0)).toBe(true);
  });

  it('a launch after scrolling to a second page is reported at most once per 2500 ms', async () => {
    libraryTotal = 49;
    withSteamIds = true;
    let now = 1_000_000;
    const clock = vi.spyOn(Date, 'now').mockImplementation(() => now);
    try {
      showPage();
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
      const reported = () => events().filter((e) => e.name === 'library_launch_after_scroll');
      await waitFor(() => expect(reported()).toHaveLength(2));
      expect(reported()[0]).toMatchObject({ screen: 'games_library', pageNumber: 2, loadedCount: 49, queryLength: 0 });
    } finally {
      clock.mockRestore();
      withSteamIds = false;
    }
  });
});
