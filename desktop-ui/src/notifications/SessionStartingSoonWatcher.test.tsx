import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, render, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { markAuthSessionReady } from '../api';
import { installFakeApi, json, type FakeApi } from '../testing/fakeApi';

const { SessionStartingSoonWatcher, resetStartingSoonForTests } = await import('./SessionStartingSoonWatcher');

const PREFS = {
  desktopOsEnabled: false,
  startingSoonOffsetMinutes: 15,
  eventChannelPrefs: { sessionStartingSoon: { inApp: true, desktopOs: false } },
};

function soon(id: string, minutes: number) {
  return { id, creatorId: 'u1', title: null, scheduledAt: new Date(Date.now() + minutes * 60_000).toISOString(), participants: [] };
}

function mount(client: QueryClient) {
  return render(
    <QueryClientProvider client={client}>
      <SessionStartingSoonWatcher userId="u1" />
    </QueryClientProvider>,
  );
}

const posted = () => service.of('POST', '/notifications/session-starting-soon').map((c) => (c.body as { sessionId: string }).sessionId);

let service: FakeApi;

beforeEach(() => {
  service = installFakeApi({ fallback: () => json(200, {}) });
  markAuthSessionReady();
  resetStartingSoonForTests();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('the starting-soon watcher', () => {
  it('reads the first cached sessions page that has any, fetches and caches the preferences', async () => {
    service.answer('GET /users/me/notification-preferences', () => PREFS);
    const client = new QueryClient();
    client.setQueryData(['sessions', 'u1', 'timeline', ''], { items: [] });
    client.setQueryData(['sessions', 'u1', 0, ''], { items: [soon('s1', 10)], total: 1 });
    mount(client);
    await waitFor(() => expect(posted()).toEqual(['s1']));
    expect(client.getQueryData(['notifications', 'preferences'])).toEqual(PREFS);
    expect(service.of('GET', '/users/me/notification-preferences')).toHaveLength(1);
  });

  it('posts a session once for the life of the page, also when the layout mounts it again', async () => {
    const client = new QueryClient();
    client.setQueryData(['notifications', 'preferences'], PREFS);
    client.setQueryData(['sessions', 'u1', 0, ''], { items: [soon('s1', 10)], total: 1 });
    const first = mount(client);
    await waitFor(() => expect(posted()).toEqual(['s1']));
    first.unmount();
    mount(client);
    await act(async () => {});
    expect(posted()).toEqual(['s1']);
    // The cached preferences were used; nothing was fetched.
    expect(service.of('GET', '/users/me/notification-preferences')).toHaveLength(0);
  });

  it('looks again every minute, so a session entering the window is posted then', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] });
    const client = new QueryClient();
    client.setQueryData(['notifications', 'preferences'], PREFS);
    client.setQueryData(['sessions', 'u1', 0, ''], { items: [soon('s1', 15.5)], total: 1 });
    mount(client);
    await act(async () => {});
    expect(posted()).toEqual([]);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(60_000);
    });
    expect(posted()).toEqual(['s1']);
  });
});
