import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { renderHook } from '@testing-library/react';
import { createElement, type ReactNode } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import { markAuthSessionReady } from '../api';
import { switchOfflineUser } from '../offline/shellStore';
import { qk } from '../query/keys';
import { useSessionsTimeline } from '../social/queries';
import { installFakeApi, json, type FakeApi } from '../testing/fakeApi';
import { installFakeShell, removeFakeShell } from '../testing/fakeShell';
import { prefetchRecentInstallStates, RECENT_INSTALL_PREFETCH_LIMIT, warmLauncherCacheCritical, warmLauncherCacheDeferred } from './launcherWarm';
import { entry, source } from './testFixtures';

const seed = [entry({ userGameId: 'cached' })];
let fake: FakeApi;
/** What was asked of the service besides the library, as "path query". */
const socialRequests = () =>
  fake.seen.filter((r) => r.url.pathname !== '/games').map((r) => `${r.url.pathname} ${new URLSearchParams(r.query)}`);

beforeAll(async () => {
  markAuthSessionReady();
  await switchOfflineUser('u1');
});
beforeEach(() => {
  fake = installFakeApi();
  fake.on('GET /games', () => json(200, [entry({ userGameId: 'p-1' })], { 'x-library-total': '1' }));
  fake.on('GET /friends', () => json(200, { friends: [], pendingIncoming: [], pendingOutgoing: [] }, { 'x-friends-total': '0' }));
  fake.on('GET /sessions', () => json(200, [], { 'x-sessions-total': '0' }));
  fake.on('GET /telemetry/weekly-activity', () => json(200, { layers: [] }));
});
afterEach(removeFakeShell);

describe('warm-up phases', () => {
  it('with nothing stored offline, the critical phase fills the whole library, the first list page and the social lists', async () => {
    installFakeShell();
    const client = new QueryClient();
    await warmLauncherCacheCritical(client, 'u1');
    expect(client.getQueryData(qk.games.offlineSeed)).toBeUndefined();
    expect(client.getQueryData<unknown[]>(qk.games.root)).toHaveLength(1);
    expect(client.getQueryData(qk.games.library('', 'title', 'asc', false))).toMatchObject({ pages: [{ total: 1 }], pageParams: [0] });
    // The whole library in pages of 200, the list's first page of 48.
    expect(fake.of('GET', '/games').map((r) => r.query)).toEqual(
      expect.arrayContaining([
        { offset: '0', limit: '200', sortField: 'title', sortDir: 'asc' },
        { offset: '0', limit: '48', sortField: 'title', sortDir: 'asc' },
      ]),
    );
    expect(fake.count('GET /games')).toBe(2);
    expect(socialRequests().sort()).toEqual([
      '/friends offset=0&limit=200',
      '/friends offset=0&limit=30',
      '/sessions offset=0&limit=20',
      '/telemetry/weekly-activity userIds=u1',
    ]);
    expect(client.getQueryState(qk.games.root)?.dataUpdatedAt).toBeGreaterThan(0);
  });

  it('with a stored copy, the critical phase fills the seed and ends before the whole library has come; the deferred phase waits for it', async () => {
    const shell = installFakeShell();
    shell.library = seed.map((e) => JSON.stringify(e));
    let release = () => {};
    const held = new Promise<void>((r) => (release = r));
    const page = (limit: number) => json(200, Array.from({ length: limit === 200 ? 2 : 1 }, (_, i) => entry({ userGameId: `p-${i}` })));
    fake.on('GET /games', async (req) => {
      if (req.query.limit === '200') await held;
      return page(Number(req.query.limit));
    });
    const client = new QueryClient();
    await warmLauncherCacheCritical(client, 'u1');
    expect(client.getQueryData(qk.games.offlineSeed)).toEqual(seed);
    expect(client.getQueryData(qk.games.library('', 'title', 'asc', false))).toMatchObject({ pages: [{ items: [{ userGameId: 'p-0' }] }] });
    expect(client.getQueryState(qk.games.root)?.fetchStatus).toBe('fetching');
    let deferredDone = false;
    const deferred = warmLauncherCacheDeferred(client, 'u1').then(() => (deferredDone = true));
    await vi.waitFor(() => expect(fake.count('GET /platforms/status')).toBe(1));
    expect(deferredDone).toBe(false);
    release();
    await deferred;
    expect(client.getQueryData<unknown[]>(qk.games.root)).toHaveLength(2);
    // Its install states were asked for once the whole library had come.
    expect(client.getQueryCache().findAll({ queryKey: qk.launchInstallState.root })).toHaveLength(2);
  });

  it('the first screens are asked of the service while the shell still reads its stored copy', async () => {
    const shell = installFakeShell();
    let answerRead = () => {};
    shell.answer('offline_get_library', () => new Promise((r) => (answerRead = () => r(seed.map((e) => JSON.stringify(e))))));
    const client = new QueryClient();
    const critical = warmLauncherCacheCritical(client, 'u1');
    await vi.waitFor(() => expect(socialRequests()).toHaveLength(4));
    await vi.waitFor(() => expect(fake.of('GET', '/games').map((r) => r.query.limit).sort()).toEqual(['200', '48']));
    answerRead();
    await critical;
    expect(client.getQueryData(qk.games.offlineSeed)).toEqual(seed);
  });

  it('the sessions page opens on the warmed first page without asking again', async () => {
    const client = new QueryClient();
    await warmLauncherCacheCritical(client, 'u1');
    fake.seen.length = 0;
    const wrapper = ({ children }: { children: ReactNode }) => createElement(QueryClientProvider, { client }, children);
    const { result } = renderHook(() => useSessionsTimeline('u1', ''), { wrapper });
    expect(result.current.query.isPending).toBe(false);
    expect(result.current.query.hasNextPage).toBe(false);
    expect(fake.seen).toEqual([]);
  });

  it('outside the shell there is no offline seed', async () => {
    const client = new QueryClient();
    await warmLauncherCacheCritical(client, 'u1');
    expect(client.getQueryData(qk.games.offlineSeed)).toBeUndefined();
  });

  it('install states are prefetched for the 32 most recent games not known to be installed', async () => {
    const games = Array.from({ length: 40 }, (_, i) =>
      entry({
        userGameId: `g${i}`,
        title: `Game ${i}`,
        steamAppId: i,
        playtime2WeeksMinutes: 100 - i,
        // Every fifth game has a stored path and is known to be installed.
        launchSources: [source({ executablePath: i % 5 === 0 ? 'C:\\g.exe' : null })],
      }),
    );
    const client = new QueryClient();
    await prefetchRecentInstallStates(client, games);
    const asked = client
      .getQueryCache()
      .findAll({ queryKey: qk.launchInstallState.root })
      .map((q) => q.queryKey[1]);
    const expected = games.filter((_, i) => i % 5 !== 0).slice(0, RECENT_INSTALL_PREFETCH_LIMIT).map((g) => g.userGameId);
    expect(asked).toEqual(expected);
  });
});
