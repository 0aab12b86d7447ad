import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { installFakeShell, removeFakeShell } from '../testing/fakeShell';
import type { LaunchedEventDetail } from '../library/types';

const svc = {
  calls: [] as { method: string; path: string; body?: unknown; at: number }[],
  queue: [] as { eventType: string; payload: Record<string, unknown>; at: number }[],
  down: false,
  failHeartbeat: false,
  endAnswer: {} as Record<string, unknown>,
  startAnswer: undefined as unknown,
  startHeld: null as Promise<void> | null,
};
vi.mock('../library/shellDeps', async (importOriginal) => {
  const real = await importOriginal<typeof import('../library/shellDeps')>();
  const call = (method: string) => async (path: string, body?: unknown) => {
    svc.calls.push({ method, path, body, at: Date.now() });
    if (path === '/telemetry/play-sessions' && svc.startHeld) await svc.startHeld;
    if (svc.down || (svc.failHeartbeat && path.endsWith('/heartbeat'))) throw new Error('Network Error');
    if (path === '/telemetry/play-sessions')
      return { status: 200, headers: {}, data: svc.startAnswer !== undefined ? svc.startAnswer : { id: `ps-${svc.calls.length}` } };
    if (path.endsWith('/end')) return { status: 200, headers: {}, data: svc.endAnswer };
    return { status: 200, headers: {}, data: null };
  };
  return {
    ...real,
    api: { get: call('GET'), post: call('POST'), patch: call('PATCH'), put: call('PUT'), delete: call('DELETE') },
    enqueueTelemetry: async (eventType: string, payload: Record<string, unknown>) => {
      svc.queue.push({ eventType, payload, at: Date.now() });
      return svc.queue.length;
    },
    getLibraryCache: async () => [],
  };
});

const { PlaySessionTrackerCore } = await import('./playSessionTracker');

const T0 = Date.UTC(2026, 0, 5, 18, 0, 0);
const local: LaunchedEventDetail = { userGameId: 'ug-1', gameTitle: ' Hollow Pines ', source: 'LOCAL', pid: 100, watchExePath: 'C:\\g\\game.exe' };

function setup() {
  const invalidated: unknown[] = [];
  const views: unknown[] = [];
  const tracker = new PlaySessionTrackerCore({ invalidateQueries: (f) => invalidated.push(f.queryKey) }, (v) => views.push(v));
  return { tracker, invalidated, views };
}

const since = (c: { at: number }) => c.at - T0;
const paths = () => svc.calls.map((c) => `${c.method} ${c.path}`);

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'setInterval', 'clearTimeout', 'clearInterval', 'Date'] });
  vi.setSystemTime(T0);
  svc.calls = [];
  svc.queue = [];
  svc.down = false;
  svc.failHeartbeat = false;
  svc.endAnswer = {};
  svc.startAnswer = undefined;
  svc.startHeld = null;
});
afterEach(() => {
  vi.useRealTimers();
  removeFakeShell();
});

describe('local watch', () => {
  it('starts, beats at once and ends at the first poll after the grace when the game exited early', async () => {
    const polls: Record<string, unknown>[] = [];
    installFakeShell((_cmd, args) => {
      polls.push(args);
      return { running: Date.now() - T0 <= 30000, treeExePaths: [], treePids: [] };
    });
    const { tracker } = setup();
    await tracker.handleLaunched(local);
    expect(paths()).toEqual(['POST /telemetry/play-sessions', 'PATCH /telemetry/play-sessions/ps-1/heartbeat']);
    expect(svc.calls[0].body).toEqual({ userGameId: 'ug-1', source: 'LOCAL' });
    expect(tracker.view().banner).toEqual({ sessionId: 'ps-1', gameTitle: 'Hollow Pines', source: 'LOCAL', watchExePath: 'C:\\g\\game.exe' });
    expect(polls).toHaveLength(0);

    await vi.advanceTimersByTimeAsync(119000);
    expect(tracker.view().banner).not.toBeNull();
    await vi.advanceTimersByTimeAsync(1000);
    const end = svc.calls.find((c) => c.path.endsWith('/end'));
    expect(end && since(end)).toBe(120000);
    expect(tracker.view().banner).toBeNull();
    expect(polls[0]).toEqual({ rootPid: 100, watchPath: 'C:\\g\\game.exe', knownExePaths: [], knownPids: [100] });
    // Stopped after the end: no further polls.
    const n = polls.length;
    await vi.advanceTimersByTimeAsync(30000);
    expect(polls).toHaveLength(n);
  });

  it('never ends by itself when the process is never seen running', async () => {
    installFakeShell(() => ({ running: false, treeExePaths: [], treePids: [] }));
    const { tracker } = setup();
    await tracker.handleLaunched(local);
    await vi.advanceTimersByTimeAsync(600000);
    expect(tracker.view().banner).not.toBeNull();
    expect(paths().filter((p) => p.endsWith('/end'))).toEqual([]);
  });

  it('keeps following the game after its launcher exits, then ends after four idle polls', async () => {
    const polls: { knownPids: number[]; knownExePaths: string[] }[] = [];
    const gameExitsAt = 300000;
    installFakeShell((_cmd, args) => {
      polls.push(args as never);
      const t = Date.now() - T0;
      if (t <= 6000) return { running: true, treeExePaths: ['c:\\g\\launcher.exe'], treePids: [100, 200] };
      return { running: t < gameExitsAt, treeExePaths: t < gameExitsAt ? ['c:\\g\\real.exe'] : [], treePids: t < gameExitsAt ? [200] : [] };
    });
    const { tracker } = setup();
    await tracker.handleLaunched(local);
    await vi.advanceTimersByTimeAsync(gameExitsAt + 4 * 3000);
    expect(polls.at(-1)).toMatchObject({ knownPids: [100, 200], knownExePaths: ['c:\\g\\launcher.exe', 'c:\\g\\real.exe'] });
    const end = svc.calls.find((c) => c.path.endsWith('/end'));
    expect(end && since(end)).toBe(gameExitsAt + 3 * 3000);
  });

  it.each([
    ['a failing shell check', () => {
      throw new Error('snapshot failed');
    }],
    // Seen running once, then answers that say nothing: they must not count as idle polls.
    ['answers without a running flag', (n: number) => (n === 1 ? { running: true, treeExePaths: [], treePids: [] } : n % 2 ? null : {})],
  ])('%s is logged and never ends the session', async (_name, answer) => {
    let n = 0;
    installFakeShell(() => answer(++n));
    const { tracker } = setup();
    await tracker.handleLaunched(local);
    await vi.advanceTimersByTimeAsync(300000);
    expect(n).toBeGreaterThan(4);
    expect(tracker.view().banner).not.toBeNull();
    expect(paths().filter((p) => p.endsWith('/end'))).toEqual([]);
  });
});

describe('path watch', () => {
  const store: LaunchedEventDetail = { userGameId: 'ug-2', gameTitle: '', source: 'STEAM', pid: null, watchExePath: ' C:\\Steam\\tf.exe ' };

  it('a failing first poll ends the session at once', async () => {
    installFakeShell(() => {
      throw new Error('no');
    });
    const { tracker } = setup();
    await tracker.handleLaunched(store);
    expect(tracker.view().banner?.gameTitle).toBe('-');
    await vi.advanceTimersByTimeAsync(10000);
    expect(tracker.view().banner).toBeNull();
    expect(since(svc.calls.at(-1)!)).toBe(10000);
  });

  it('ends after the grace once the seen executable is gone', async () => {
    const asked: unknown[] = [];
    installFakeShell((_cmd, args) => {
      asked.push(args);
      return Date.now() - T0 <= 50000;
    });
    const { tracker } = setup();
    await tracker.handleLaunched(store);
    await vi.advanceTimersByTimeAsync(120000);
    expect(asked[0]).toEqual({ path: 'C:\\Steam\\tf.exe' });
    expect(svc.calls.find((c) => c.path.endsWith('/end'))).toMatchObject({ at: T0 + 120000 });
  });
});

describe('offline', () => {
  it('queues start, a heartbeat every 180 s and an end without a session id', async () => {
    svc.down = true;
    const { tracker } = setup();
    await tracker.handleLaunched({ ...local, pid: null, watchExePath: null });
    expect(tracker.view().banner?.sessionId).toBe(`offline-${T0}`);
    await vi.advanceTimersByTimeAsync(2 * 180000);
    await tracker.endPlaySession();
    const start = new Date(T0).toISOString();
    expect(svc.queue.map((q) => [q.eventType, q.payload])).toEqual([
      ['start', { userGameId: 'ug-1', source: 'LOCAL', clientTimestamp: start }],
      ['heartbeat', { userGameId: 'ug-1', source: 'LOCAL', startClientTimestamp: start, clientTimestamp: new Date(T0 + 180000).toISOString() }],
      ['heartbeat', { userGameId: 'ug-1', source: 'LOCAL', startClientTimestamp: start, clientTimestamp: new Date(T0 + 360000).toISOString() }],
      ['end', { userGameId: 'ug-1', source: 'LOCAL', clientTimestamp: new Date(T0 + 360000).toISOString() }],
    ]);
    expect(paths()).toEqual(['POST /telemetry/play-sessions']);
  });

  it.each([[null], [{}], [{ id: '' }], [{ id: { nested: 1 } }]])('a start answered with %j runs the session offline', async (answer) => {
    svc.startAnswer = answer;
    const { tracker } = setup();
    await tracker.handleLaunched({ ...local, pid: null, watchExePath: null });
    expect(tracker.view().banner?.sessionId).toBe(`offline-${T0}`);
    await tracker.endPlaySession();
    expect(svc.queue.map((q) => q.eventType)).toEqual(['start', 'end']);
    expect(paths()).toEqual(['POST /telemetry/play-sessions']);
  });

  it('a failed heartbeat and end of a service session are queued with its id', async () => {
    svc.failHeartbeat = true;
    const { tracker } = setup();
    await tracker.handleLaunched({ ...local, pid: null, watchExePath: null });
    await vi.advanceTimersByTimeAsync(0);
    svc.down = true;
    await tracker.endPlaySession();
    expect(svc.queue.map((q) => [q.eventType, q.payload.sessionId])).toEqual([
      ['heartbeat', 'ps-1'],
      ['end', 'ps-1'],
    ]);
  });
});

describe('ending', () => {
  it('End with an insight sends the product event, refreshes telemetry and shows the toast for 5 s', async () => {
    svc.endAnswer = { scheduleInsight: 'first_play' };
    const { tracker, invalidated } = setup();
    await tracker.handleLaunched({ ...local, pid: null, watchExePath: null });
    await tracker.endPlaySession();
    expect(invalidated).toEqual([['telemetry']]);
    expect(svc.calls.at(-1)).toMatchObject({
      path: '/telemetry/product-events',
      body: { name: 'schedule_insight_shown', screen: 'dashboard_rhythm', pageNumber: 1, queryLength: 10 },
    });
    expect(tracker.view().toast).toBe('First session logged — your play rhythm will build from here.');
    await vi.advanceTimersByTimeAsync(5000);
    expect(tracker.view().toast).toBeNull();
  });

  it('a second launch closes the first session before starting the next', async () => {
    const { tracker } = setup();
    await tracker.handleLaunched({ ...local, pid: null, watchExePath: null });
    await tracker.handleLaunched({ ...local, userGameId: 'ug-9', pid: null, watchExePath: null });
    expect(paths()).toEqual([
      'POST /telemetry/play-sessions',
      'PATCH /telemetry/play-sessions/ps-1/heartbeat',
      'POST /telemetry/play-sessions/ps-1/end',
      'POST /telemetry/play-sessions',
      'PATCH /telemetry/play-sessions/ps-4/heartbeat',
    ]);
    expect(tracker.view().banner?.sessionId).toBe('ps-4');
  });

  it('ending with no open session sends and queues nothing', async () => {
    const { tracker } = setup();
    await tracker.endPlaySession();
    expect(svc.calls).toEqual([]);
    expect(svc.queue).toEqual([]);
  });
});

describe('dispose', () => {
  it.each([
    ['reaches the service', false],
    ['fails', true],
  ])('while the start request is in flight leaves no timers when the start %s', async (_n, down) => {
    installFakeShell(() => ({ running: true, treeExePaths: [], treePids: [] }));
    let release!: () => void;
    svc.startHeld = new Promise<void>((r) => (release = r));
    svc.down = down;
    const { tracker } = setup();
    const opened = tracker.handleLaunched(local);
    await vi.advanceTimersByTimeAsync(10);
    tracker.dispose();
    release();
    await opened;
    expect(vi.getTimerCount()).toBe(0);
    const before = svc.calls.length;
    await vi.advanceTimersByTimeAsync(400000);
    expect(svc.calls.length).toBe(before);
    expect(tracker.view().banner).toBeNull();
  });
});
