import { QueryClient } from '@tanstack/react-query';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import { markAuthSessionReady } from '../api';
import { prefetchRoute, resetPrefetchedRoutes } from '../navigation/prefetch';
import { installFakeApi, json, type FakeApi } from '../testing/fakeApi';
import { prefetchLauncher } from './prefetch';

const prefetchLinks = () => Array.from(document.head.querySelectorAll<HTMLLinkElement>('link[rel="prefetch"]')).map((l) => l.getAttribute('href'));
const NO_FRIENDS = { friends: [], pendingIncoming: [], pendingOutgoing: [] };

let service: FakeApi;
const pickerFetches = () => service.count('GET /friends');

beforeAll(markAuthSessionReady);
beforeEach(() => {
  service = installFakeApi();
});
afterEach(() => {
  document.head.innerHTML = '';
  resetPrefetchedRoutes();
  vi.unstubAllGlobals();
});

describe('prefetchRoute', () => {
  it('asks once per page file, for internal routes only', () => {
    for (const href of ['/games/', 'games', '/games/index.html', '/games/#top', '/games/?x=1', 'https://example.com/', 'mailto:a@b.c', '  ']) prefetchRoute(href);
    expect(prefetchLinks()).toEqual(['/games/index.html']);
  });
});

describe('prefetchLauncher', () => {
  it('prefetches the five tab pages and the participant picker under its key, fresh for a minute', async () => {
    vi.useFakeTimers();
    try {
      service.on('GET /friends', () => json(200, NO_FRIENDS, { 'x-friends-total': '0' }));
      const client = new QueryClient({ defaultOptions: { queries: { gcTime: Infinity } } });
      prefetchLauncher(client);
      await vi.advanceTimersByTimeAsync(0);
      expect(prefetchLinks()).toEqual([
        '/dashboard/index.html',
        '/games/index.html',
        '/friends/index.html',
        '/sessions/index.html',
        '/account/index.html',
      ]);
      expect(pickerFetches()).toBe(1);
      expect(client.getQueryData(['friends', 'participant-picker'])).toEqual(NO_FRIENDS);
      // Within the minute a second prefetch finds the picker fresh and does not fetch again.
      vi.advanceTimersByTime(59_000);
      prefetchLauncher(client);
      await vi.advanceTimersByTimeAsync(0);
      expect(pickerFetches()).toBe(1);
      vi.advanceTimersByTime(2_000);
      prefetchLauncher(client);
      await vi.advanceTimersByTimeAsync(0);
      expect(pickerFetches()).toBe(2);
    } finally {
      vi.useRealTimers();
    }
  });

  it('a failing picker fetch leaves the query without data and rejects nothing', async () => {
    service.on('GET /friends', () => 'network-error');
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    prefetchLauncher(client);
    await vi.waitFor(() => expect(client.getQueryState(['friends', 'participant-picker'])?.status).toBe('error'));
    expect(client.getQueryData(['friends', 'participant-picker'])).toBeUndefined();
  });
});
