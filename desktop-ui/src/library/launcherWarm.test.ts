import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { renderHook } from '@testing-library/react';
import { createElement, type ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { qk } from '../query/keys';
import { entry, source } from './testFixtures';
import { installFakeShell, removeFakeShell } from '../testing/fakeShell';

const pageRequests: unknown[] = [];
const seed = [entry({ userGameId: 'cached' })];
vi.mock('./shellDeps', async (importOriginal) => {
  const real = await importOriginal<typeof import('./shellDeps')>();
  return {
    ...real,
    fetchAllLibraryEntriesWithOfflineFallback: async () => [entry({ userGameId: 'all-1' })],
    fetchLibraryPage: async (q: unknown) => {
      pageRequests.push(q);
      return { items: [entry({ userGameId: 'p-1' })], offset: 0, total: 1 };
    },
    getLibraryCache: async () => seed,
  };
});
const social: string[] = [];
vi.mock('../social/socialApi', () => ({
  fetchFriendsPage: async (offset: number, limit: number) => (social.push(`friends ${offset}/${limit}`), { payload: {}, total: 0 }),
  fetchSessionsPage: async (p: { offset: number; limit: number }) => (social.push(`sessions ${p.offset}/${p.limit}`), { items: [], total: 0 }),
  fetchFriendsForPicker: async () => (social.push('picker'), {}),
  fetchWeeklyActivity: async (ids: string[]) => (social.push(`weekly ${ids.join(',')}`), { layers: [] }),
}));

const { prefetchRecentInstallStates, warmLauncherCacheCritical, RECENT_INSTALL_PREFETCH_LIMIT } = await import('./launcherWarm');
const { useSessionsTimeline } = await import('../social/queries');

afterEach(() => {
  removeFakeShell();
  pageRequests.length = 0;
  social.length = 0;
});

describe('warm-up phases', () => {
  it('the critical phase fills the seed, the whole library, the first list page and the social lists', async () => {
    installFakeShell(() => null);
    const client = new QueryClient();
    await warmLauncherCacheCritical(client, 'u1');
    expect(client.getQueryData(qk.games.offlineSeed)).toBe(seed);
    expect(client.getQueryData<unknown[]>(qk.games.root)).toHaveLength(1);
    expect(client.getQueryData(qk.games.library('', 'title', 'asc', false))).toMatchObject({ pages: [{ total: 1 }], pageParams: [0] });
    expect(pageRequests).toEqual([{ offset: 0, limit: 48, sortField: 'title', sortDir: 'asc' }]);
    expect(social.sort()).toEqual(['friends 0/30', 'picker', 'sessions 0/20', 'weekly u1']);
    expect(client.getQueryState(qk.games.root)?.dataUpdatedAt).toBeGreaterThan(0);
  });

  it('the sessions page opens on the warmed first page without asking again', async () => {
    const client = new QueryClient();
    await warmLauncherCacheCritical(client, 'u1');
    social.length = 0;
    const wrapper = ({ children }: { children: ReactNode }) => createElement(QueryClientProvider, { client }, children);
    const { result } = renderHook(() => useSessionsTimeline('u1', ''), { wrapper });
    expect(result.current.query.isPending).toBe(false);
    expect(result.current.query.hasNextPage).toBe(false);
    expect(social).toEqual([]);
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
