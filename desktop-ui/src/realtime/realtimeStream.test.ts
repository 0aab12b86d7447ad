import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { FakeEventStream } from '../testing/fakeEventStream';
import { startRealtimeStream } from './realtimeStream';

function setup(token: string | null = 'tok') {
  const streams: FakeEventStream[] = [];
  const invalidated: unknown[][] = [];
  const onNotification = vi.fn();
  const stop = startRealtimeStream({
    userId: 'u1',
    readToken: async () => token,
    invalidate: (k) => void invalidated.push([...k]),
    onNotification,
    openStream: (url) => {
      const s = new FakeEventStream(url);
      streams.push(s);
      return s;
    },
    now: () => 1700,
  });
  return { streams, invalidated, onNotification, stop, last: () => streams[streams.length - 1] };
}

describe('realtime stream', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('opens with the token, the channel and the start time, then resumes after the last message', async () => {
    const r = setup();
    await vi.advanceTimersByTimeAsync(0);
    const first = new URL(r.last().url);
    expect(first.pathname.endsWith('/realtime/stream')).toBe(true);
    expect(first.searchParams.get('access_token')).toBe('tok');
    expect(first.searchParams.get('channel')).toBe('user-u1');
    expect(first.searchParams.get('last_ack_user-u1')).toBe('1700');
    r.last().send({ id: 'm5', event: 'quillmar.friend', channel: 'user-u1', data: null });
    r.last().fail();
    await vi.advanceTimersByTimeAsync(1000);
    expect(r.streams).toHaveLength(2);
    expect(r.streams[0].closed).toBe(true);
    expect(new URL(r.last().url).searchParams.get('last_ack_user-u1')).toBe('m5');
    r.stop();
  });

  it.each([
    ['quillmar.notification', [['notifications', 'unread-count'], ['notifications', 'list']], 1],
    ['quillmar.session', [['sessions']], 0],
    ['quillmar.friend', [['friends']], 0],
    ['quillmar.other', [], 0],
  ])('%s refreshes its lists', async (event, keys, toasts) => {
    const r = setup();
    await vi.advanceTimersByTimeAsync(0);
    r.last().send({ id: '1', event, channel: 'user-u1', data: {} });
    expect(r.invalidated).toEqual(keys);
    expect(r.onNotification).toHaveBeenCalledTimes(toasts);
    r.stop();
  });

  it.each([
    ['another channel', { id: '1', event: 'quillmar.session', channel: 'user-u2' }],
    ['no id', { event: 'quillmar.session', channel: 'user-u1' }],
    ['not JSON', 'quillmar.session'],
  ])('ignores a message with %s', async (_name, message) => {
    const r = setup();
    await vi.advanceTimersByTimeAsync(0);
    r.last().send(message);
    r.last().fail();
    await vi.advanceTimersByTimeAsync(1000);
    expect(r.invalidated).toEqual([]);
    expect(new URL(r.last().url).searchParams.get('last_ack_user-u1')).toBe('1700');
    r.stop();
  });

  it('reconnects 12 times with growing delays, then stays closed', async () => {
    const r = setup();
    await vi.advanceTimersByTimeAsync(0);
    const delays = [1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 11000, 12000];
    for (const [i, d] of delays.entries()) {
      r.last().fail();
      await vi.advanceTimersByTimeAsync(d - 1);
      expect(r.streams).toHaveLength(i + 1);
      await vi.advanceTimersByTimeAsync(1);
      expect(r.streams).toHaveLength(i + 2);
    }
    r.last().fail();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(r.streams).toHaveLength(13);
    expect(r.last().closed).toBe(true);
  });

  it('an opened stream starts the count afresh', async () => {
    const r = setup();
    await vi.advanceTimersByTimeAsync(0);
    for (let i = 0; i < 11; i++) {
      r.last().fail();
      await vi.advanceTimersByTimeAsync(15_000);
    }
    r.last().open();
    r.last().fail();
    await vi.advanceTimersByTimeAsync(1000);
    expect(r.streams).toHaveLength(13);
    r.stop();
  });

  it('without a token it keeps retrying on the same rule, and never opens', async () => {
    const r = setup(null);
    await vi.advanceTimersByTimeAsync(200_000);
    expect(r.streams).toHaveLength(0);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('stopping closes the stream and cancels a pending reconnection', async () => {
    const r = setup();
    await vi.advanceTimersByTimeAsync(0);
    r.last().fail();
    r.stop();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(r.streams).toHaveLength(1);
    expect(r.streams[0].closed).toBe(true);
  });
});
