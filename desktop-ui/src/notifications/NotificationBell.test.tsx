import { readFileSync } from 'node:fs';
import { join } from 'node:path';

import { act, cleanup, configure, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { markAuthSessionReady } from '../api';
import { installFakeApi, json, type FakeApi } from '../testing/fakeApi';

// The whole suite runs at once on a busy machine: give awaited screens time to appear.
configure({ asyncUtilTimeout: 10_000 });

const { state, navigate } = await vi.hoisted(async () => {
  const { fakeAuth } = await import('../auth/fakeAuth');
  return { state: { auth: fakeAuth() }, navigate: vi.fn() };
});

vi.mock('../auth/AuthState', async (orig) => ({ ...(await orig<typeof import('../auth/AuthState')>()), useAuth: () => state.auth }));
vi.mock('../navigation/navigate', async (orig) => ({ ...(await orig<typeof import('../navigation/navigate')>()), shellRouterReplace: navigate }));

const { renderWithClient, signedInAuth, USER } = await import('../onboarding/testHarness');
const { installFakeShell } = await import('../testing/fakeShell');
const { installFakeEventSource } = await import('../testing/fakeEventStream');
const { resetAuthTokenStorage } = await import('../auth/tokenStore');
const { NotificationBell, UnreadNotificationsWatcher } = await import('./NotificationBell');
const { RealtimeStreamListener } = await import('../realtime/RealtimeStreamListener');
const { formatUserDateTime } = await import('../time/zones');
type AppNotification = import('./osNotifications').AppNotification;
type FakeShell = import('../testing/fakeShell').FakeShell;
type FakeEventStream = import('../testing/fakeEventStream').FakeEventStream;

function item(id: string, over: Partial<AppNotification> = {}): AppNotification {
  return { id, title: `Title ${id}`, body: `Body ${id}`, createdAt: '2026-12-16T23:30:00Z', readAt: null, actionUrl: null, ...over };
}

let bridge: FakeShell;
const toasts = () => bridge.calls.filter((c) => c.cmd === 'plugin:notification|notify').map((c) => (c.args?.options as { title: string }).title);
const bell = () => screen.getByRole('button', { name: 'Notifications' });
const badge = () => screen.queryByTestId('notification-badge')?.textContent ?? null;

function answerList(items: AppNotification[]) {
  service.answer('GET /notifications', () => ({ items }));
}

let service: FakeApi;
let streams: FakeEventStream[];

beforeEach(() => {
  sessionStorage.clear();
  service = installFakeApi({ fallback: () => json(200, {}) });
  markAuthSessionReady();
  navigate.mockReset();
  state.auth = signedInAuth();
  streams = installFakeEventSource();
  bridge = installFakeShell();
  bridge.tokens.access = 'tok';
  resetAuthTokenStorage();
  bridge.answer('plugin:notification|is_permission_granted', () => true);
  service.answer('GET /notifications/unread-count', () => ({ count: 0 }));
  service.answer('GET /users/me/notification-preferences', () => ({ desktopOsEnabled: true }));
  answerList([]);
});
afterEach(() => {
  cleanup();
  bridge.uninstall();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('the bell', () => {
  it.each([
    [0, null],
    [1, '1'],
    [99, '99'],
    [100, '99+'],
    [150, '99+'],
  ])('an unread count of %i shows the badge %j', async (count, text) => {
    service.answer('GET /notifications/unread-count', () => ({ count }));
    const { client } = renderWithClient(<NotificationBell />);
    await waitFor(() => expect(client.getQueryState(['notifications', 'unread-count'])?.status).toBe('success'));
    expect(badge()).toBe(text);
    fireEvent.click(bell());
    expect(screen.queryByRole('button', { name: 'Mark all read' }) !== null).toBe(count > 0);
  });

  it('opens a popover that loads the latest 40 and then lists them', async () => {
    let release: () => void = () => {};
    service.answer('GET /notifications', () => new Promise((r) => (release = () => r({ items: [item('1')] }))));
    renderWithClient(<NotificationBell />);
    fireEvent.click(bell());
    expect(screen.getByRole('dialog', { name: 'Notifications' })).toBeTruthy();
    expect(await screen.findByText('Loading…')).toBeTruthy();
    release();
    expect(await screen.findByText('Title 1')).toBeTruthy();
    expect(service.of('GET', '/notifications')[0].query).toEqual({ limit: '40' });
  });

  it('says so when there are none', async () => {
    renderWithClient(<NotificationBell />);
    fireEvent.click(bell());
    expect(await screen.findByText('No notifications yet.')).toBeTruthy();
  });

  it.each([
    ['America/Los_Angeles', 'Dec 16, 2026, 15:30'],
    ['Asia/Tokyo', 'Dec 17, 2026, 08:30'],
  ])("writes each time in the user's zone %s", async (zone, text) => {
    state.auth = signedInAuth({ user: { ...USER, activityTimezone: zone } });
    answerList([item('1')]);
    renderWithClient(<NotificationBell />);
    fireEvent.click(bell());
    const time = await screen.findByText(text);
    expect(time.tagName).toBe('TIME');
    expect(text).toBe(formatUserDateTime('2026-12-16T23:30:00Z', zone));
  });

  it("shows the service's texts as text, line breaks kept, and highlights unread items", async () => {
    answerList([item('1', { title: '<img src=x onerror=alert(1)>', body: 'line one\nline two' }), item('2', { readAt: '2026-12-16T00:00:00Z' })]);
    const { container } = renderWithClient(<NotificationBell />);
    fireEvent.click(bell());
    expect(await screen.findByText('<img src=x onerror=alert(1)>')).toBeTruthy();
    expect(container.querySelector('.notification-popover img')).toBeNull();
    const body = screen.getByText(/line one/);
    expect(body.textContent).toBe('line one\nline two');
    // The unit tests load no style sheets: the rule that keeps the breaks is read from the sheet itself.
    expect(body.className).toBe('notification-item__body');
    const rule = /\.notification-item__body\s*\{([^}]*)\}/.exec(readFileSync(join(import.meta.dirname, 'notifications.css'), 'utf8'));
    expect(rule?.[1]).toMatch(/(^|;)\s*white-space:\s*pre-(line|wrap)\s*;/);
    const [first, second] = screen.getAllByRole('button').filter((b) => b.className.includes('notification-item'));
    expect(first.dataset.unread).toBe('true');
    expect(second.dataset.unread).toBeUndefined();
  });

  it.each([
    ['/sessions#session-9', '/sessions/'],
    ['https://quillmar.app/friends?tab=requests', '/friends/'],
    ['http://[bad', '/sessions/'],
  ])('an unread item with the link %s is marked read, closes the popover and leads to %s', async (actionUrl, path) => {
    service.answer('GET /notifications/unread-count', () => ({ count: 1 }));
    answerList([item('n 1', { actionUrl })]);
    const { invalidated } = renderWithClient(<NotificationBell />);
    fireEvent.click(bell());
    fireEvent.click(await screen.findByText('Title n 1'));
    await waitFor(() => expect(navigate).toHaveBeenCalledWith(expect.anything(), path));
    expect(service.of('PATCH', '/notifications/n%201/read')).toHaveLength(1);
    expect(invalidated).toEqual(expect.arrayContaining([['notifications', 'unread-count'], ['notifications', 'list']]));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('a read item without a link only closes the popover', async () => {
    answerList([item('1', { readAt: '2026-12-16T00:00:00Z' })]);
    renderWithClient(<NotificationBell />);
    fireEvent.click(bell());
    fireEvent.click(await screen.findByText('Title 1'));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(service.seen.filter((r) => r.method === 'PATCH')).toHaveLength(0);
    expect(navigate).not.toHaveBeenCalled();
  });

  it('"Mark all read" posts once and refreshes the count and the lists', async () => {
    service.answer('GET /notifications/unread-count', () => ({ count: 3 }));
    const { invalidated } = renderWithClient(<NotificationBell />);
    fireEvent.click(bell());
    fireEvent.click(await screen.findByRole('button', { name: 'Mark all read' }));
    await waitFor(() => expect(service.of('POST', '/notifications/read-all')).toHaveLength(1));
    await waitFor(() => expect(invalidated).toEqual(expect.arrayContaining([['notifications', 'unread-count'], ['notifications', 'list']])));
  });

  it('"Mark all read" that does not go through says so in the popover', async () => {
    service.answer('GET /notifications/unread-count', () => ({ count: 3 }));
    service.on('POST /notifications/read-all', () => 'network-error');
    renderWithClient(<NotificationBell />);
    fireEvent.click(bell());
    fireEvent.click(await screen.findByRole('button', { name: 'Mark all read' }));
    const popover = screen.getByRole('dialog', { name: 'Notifications' });
    await waitFor(() => expect(popover.querySelector('[role="alert"]')?.textContent).toBe('Could not reach the server. Check your connection and try again.'));
  });

  it('closes on Escape and on a click outside', async () => {
    renderWithClient(<NotificationBell />);
    fireEvent.click(bell());
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.click(bell());
    fireEvent.pointerDown(document.body);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('desktop toasts from the bell, the unread watcher and the realtime stream', () => {
  async function streamOpen() {
    await waitFor(() => expect(streams.length).toBe(1));
    const s = streams[0];
    act(() => s.open());
    return s;
  }

  it('one unread notification arriving by the stream and then in the popover is one toast', async () => {
    answerList([item('1')]);
    renderWithClient(
      <>
        <RealtimeStreamListener userId={USER.id} />
        <NotificationBell />
      </>,
    );
    const stream = await streamOpen();
    act(() => stream.send({ id: 'e1', event: 'quillmar.notification', channel: `user-${USER.id}`, data: {} }));
    await waitFor(() => expect(toasts()).toEqual(['Title 1']));
    fireEvent.click(bell());
    await screen.findByText('Title 1');
    await waitFor(() => expect(service.of('GET', '/users/me/notification-preferences').length).toBe(2));
    await act(async () => {});
    expect(toasts()).toEqual(['Title 1']);
  });

  it('the unread watcher toasts when the count rises, and never again for the same item', async () => {
    service.answer('GET /notifications/unread-count', () => ({ count: 2 }));
    answerList([item('1'), item('2', { readAt: '2026-12-16T00:00:00Z' })]);
    renderWithClient(
      <>
        <UnreadNotificationsWatcher />
        <NotificationBell />
      </>,
    );
    await waitFor(() => expect(toasts()).toEqual(['Title 1']));
    expect(service.of('GET', '/notifications')[0].query).toEqual({ limit: '10' });
    fireEvent.click(bell());
    await screen.findByText('Title 1');
    await act(async () => {});
    expect(toasts()).toEqual(['Title 1']);
  });

  it('with toasts off nothing is shown and permission is never asked for', async () => {
    service.answer('GET /users/me/notification-preferences', () => ({ desktopOsEnabled: false }));
    answerList([item('1')]);
    renderWithClient(<NotificationBell />);
    fireEvent.click(bell());
    await screen.findByText('Title 1');
    await waitFor(() => expect(service.of('GET', '/users/me/notification-preferences')).toHaveLength(1));
    await act(async () => {});
    expect(bridge.calls.filter((c) => c.cmd.startsWith('plugin:notification'))).toEqual([]);
  });

  it("a message for another user's channel changes nothing", async () => {
    const { invalidated } = renderWithClient(<RealtimeStreamListener userId={USER.id} />);
    const stream = await streamOpen();
    act(() => stream.send({ id: 'e1', event: 'quillmar.notification', channel: 'user-someone-else', data: {} }));
    act(() => stream.send({ id: 'e2', event: 'quillmar.friend', channel: `user-${USER.id}x`, data: {} }));
    await act(async () => {});
    expect(invalidated).toEqual([]);
    expect(service.of('GET', '/notifications')).toHaveLength(0);
  });

  it('a friend event refreshes the friends lists only', async () => {
    const { invalidated } = renderWithClient(<RealtimeStreamListener userId={USER.id} />);
    const stream = await streamOpen();
    act(() => stream.send({ id: 'e1', event: 'quillmar.friend', channel: `user-${USER.id}`, data: {} }));
    expect(invalidated).toEqual([['friends']]);
  });
});

describe('the realtime listener reconnecting', () => {
  it('stops after 12 failed reconnections in a row; an opened stream resets the count', async () => {
    vi.useFakeTimers();
    renderWithClient(<RealtimeStreamListener userId={USER.id} />);
    const fail = async () => {
      const s = streams.at(-1)!;
      act(() => s.fail());
      await act(async () => {
        await vi.advanceTimersByTimeAsync(15_000);
      });
    };
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(streams).toHaveLength(1);
    for (let i = 0; i < 5; i++) await fail();
    expect(streams).toHaveLength(6);
    act(() => streams.at(-1)!.open());
    for (let i = 0; i < 12; i++) await fail();
    expect(streams).toHaveLength(18);
    await fail();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(600_000);
    });
    expect(streams).toHaveLength(18);
    expect(streams.at(-1)!.closed).toBe(true);
  });

  it('a new user starts a fresh stream on their own channel and closes the old one', async () => {
    const view = renderWithClient(<RealtimeStreamListener userId="u1" />);
    await waitFor(() => expect(streams).toHaveLength(1));
    view.rerender(<RealtimeStreamListener userId="u2" />);
    await waitFor(() => expect(streams).toHaveLength(2));
    expect(streams[0].closed).toBe(true);
    expect(new URL(streams[1].url).searchParams.get('channel')).toBe('user-u2');
  });
});
