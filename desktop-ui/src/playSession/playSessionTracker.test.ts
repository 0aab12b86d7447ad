import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import type { LaunchedEventDetail } from '../library/types';
import { switchOfflineUser } from '../offline/shellStore';
import { flush, installFakeApi, json, type FakeApi, type SeenRequest } from '../testing/fakeApi';
import { installFakeShell, removeFakeShell, type FakeShell } from '../testing/fakeShell';
import { LOCAL_POLL_MS, PATH_NEVER_SEEN_LIMIT_MS, PlaySessionTrackerCore } from './playSessionTracker';

// How the service answers: unreachable (`down`), failing only heartbeats, the start and end
// answers, and a start held back until released.
const svc = {
  down: false,
  failHeartbeat: false,
  endAnswer: {} as Record<string, unknown>,
  startAnswer: undefined as unknown,
  startHeld: null as Promise<void> | null,
};
let fake: FakeApi;
let shell: FakeShell;

async function serve(req: SeenRequest) {
  const path = req.url.pathname;
  if (path === '/telemetry/play-sessions' && svc.startHeld) await svc.startHeld;
  if (svc.down || (svc.failHeartbeat && path.endsWith('/heartbeat'))) return 'network-error' as const;
  if (path === '/telemetry/play-sessions') return json(200, svc.startAnswer !== undefined ? svc.startAnswer : { id: `ps-${fake.seen.length}` });
  if (path.endsWith('/end')) return json(200, svc.endAnswer);
  return json(200, null);
}

const T0 = Date.UTC(2026, 0, 5, 18, 0, 0);
const local: LaunchedEventDetail = { userGameId: 'ug-1', gameTitle: ' Hollow Pines ', source: 'LOCAL', pid: 100, watchExePath: 'C:\\g\\game.exe' };

function setup() {
  const invalidated: unknown[] = [];
  const views: unknown[] = [];
  const tracker = new PlaySessionTrackerCore({ invalidateQueries: (f) => invalidated.push(f.queryKey) }, (v) => views.push(v));
  return { tracker, invalidated, views };
}

const since = (c: { at: number }) => c.at - T0;
const paths = () => fake.seen.map((c) => `${c.method} ${c.url.pathname}`);
const ends = () => fake.seen.filter((c) => c.url.pathname.endsWith('/end'));
/** What went to the shell's telemetry queue, once the pending calls have reached it. */
async function queued() {
  await flush();
  return shell.telemetry.map((r) => ({ eventType: r.eventType, payload: JSON.parse(r.payloadJson) as Record<string, unknown> }));
}

// The queue belongs to the signed-in user.
beforeAll(() => switchOfflineUser('u1'));
beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'setInterval', 'clearTimeout', 'clearInterval', 'Date', 'performance'] });
  vi.setSystemTime(T0);
  fake = installFakeApi({ fallback: serve });
  shell = installFakeShell();
  shell.offlineUser = 'u1';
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

const CHECK = 'check_local_play_session';
const PATH_POLL = 10000;
const HEARTBEAT = 180000;

describe('local watch', () => {
  it('starts, beats at once and ends at the first poll after the grace when the game exited early', async () => {
    const polls: Record<string, unknown>[] = [];
    shell.answer(CHECK, (args) => {
      polls.push(args);
      return { running: Date.now() - T0 <= 30000, treeExePaths: [], treePids: [] };
    });
    const { tracker } = setup();
    await tracker.handleLaunched(local);
    expect(paths()).toEqual(['POST /telemetry/play-sessions', 'PATCH /telemetry/play-sessions/ps-1/heartbeat']);
    expect(fake.seen[0].body).toEqual({ userGameId: 'ug-1', source: 'LOCAL' });
    expect(tracker.view().banner).toEqual({ sessionId: 'ps-1', gameTitle: 'Hollow Pines', source: 'LOCAL', watchExePath: 'C:\\g\\game.exe' });
    expect(polls).toHaveLength(0);

    await vi.advanceTimersByTimeAsync(119000);
    expect(tracker.view().banner).not.toBeNull();
    await vi.advanceTimersByTimeAsync(1000);
    expect(ends().map(since)).toEqual([120000]);
    expect(tracker.view().banner).toBeNull();
    expect(polls[0]).toEqual({ rootPid: 100, watchPath: 'C:\\g\\game.exe', knownExePaths: [], knownPids: [100] });
    // Stopped after the end: no further polls.
    const n = polls.length;
    await vi.advanceTimersByTimeAsync(30000);
    expect(polls).toHaveLength(n);
  });

  it('ends after the grace a game that exited before the first poll', async () => {
    shell.answerValue(CHECK, { running: false, treeExePaths: [], treePids: [] });
    const { tracker } = setup();
    await tracker.handleLaunched(local);
    await vi.advanceTimersByTimeAsync(119000);
    expect(tracker.view().banner).not.toBeNull();
    await vi.advanceTimersByTimeAsync(1000);
    expect(ends().map(since)).toEqual([120000]);
    expect(tracker.view().banner).toBeNull();
  });

  it('ends a never-seen game only after four idle polls in a row, and never on failed polls', async () => {
    // Answers: failed calls up to 114 s, then running false.
    shell.answer(CHECK, () => {
      if (Date.now() - T0 <= 114000) throw new Error('shell busy');
      return { running: false, treeExePaths: [], treePids: [] };
    });
    const { tracker } = setup();
    await tracker.handleLaunched(local);
    await vi.advanceTimersByTimeAsync(123000);
    expect(ends()).toEqual([]);
    await vi.advanceTimersByTimeAsync(3000);
    expect(ends().map(since)).toEqual([126000]);
  });

  it('keeps following the game after its launcher exits, then ends after four idle polls', async () => {
    const polls: { knownPids: number[]; knownExePaths: string[] }[] = [];
    const gameExitsAt = 300000;
    shell.answer(CHECK, (args) => {
      polls.push(args as never);
      const t = Date.now() - T0;
      if (t <= 6000) return { running: true, treeExePaths: ['c:\\g\\launcher.exe'], treePids: [100, 200] };
      return { running: t < gameExitsAt, treeExePaths: t < gameExitsAt ? ['c:\\g\\real.exe'] : [], treePids: t < gameExitsAt ? [200] : [] };
    });
    const { tracker } = setup();
    await tracker.handleLaunched(local);
    await vi.advanceTimersByTimeAsync(gameExitsAt + 4 * 3000);
    expect(polls.at(-1)).toMatchObject({ knownPids: [100, 200], knownExePaths: ['c:\\g\\launcher.exe', 'c:\\g\\real.exe'] });
    expect(ends().map(since)).toEqual([gameExitsAt + 3 * 3000]);
  });

  it.each([
    ['a failing shell check', () => {
      throw new Error('snapshot failed');
    }],
    // Seen running once, then answers that say nothing: they must not count as idle polls.
    ['answers without a running flag', (n: number) => (n === 1 ? { running: true, treeExePaths: [], treePids: [] } : n % 2 ? null : {})],
  ])('%s is logged and never ends the session', async (_name, answer) => {
    let n = 0;
    shell.answer(CHECK, () => answer(++n));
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
  const RUNNING = 'is_executable_path_running';

  it('a failing first poll ends the session at once', async () => {
    shell.answer(RUNNING, () => {
      throw new Error('no');
    });
    const { tracker } = setup();
    await tracker.handleLaunched(store);
    expect(tracker.view().banner?.gameTitle).toBe('-');
    await vi.advanceTimersByTimeAsync(10000);
    expect(tracker.view().banner).toBeNull();
    expect(since(fake.seen.at(-1)!)).toBe(10000);
  });

  // Steam may update the game (or show its own screens) before the game runs; a wrong path must
  // not keep the session open for ever.
  it.each([
    ['with a service session', false, { sessionId: 'ps-1' }],
    ['offline', true, {}],
  ])('a path never seen ends its session %s after the limit, at the launch time, queued, and says so', async (_n, down, id) => {
    shell.answerValue(RUNNING, false);
    svc.down = down;
    const { tracker } = setup();
    await tracker.handleLaunched({ ...store, gameTitle: 'Tf' });
    await vi.advanceTimersByTimeAsync(PATH_NEVER_SEEN_LIMIT_MS - PATH_POLL);
    expect(tracker.view().banner).not.toBeNull();
    await vi.advanceTimersByTimeAsync(PATH_POLL);
    expect(tracker.view().banner).toBeNull();
    expect(tracker.view().notice).toBe('Play time tracking stopped: Tf was not seen running.');
    expect(ends()).toEqual([]);
    const end = (await queued()).filter((q) => q.eventType === 'end');
    expect(end.map((q) => q.payload)).toEqual([{ ...id, userGameId: 'ug-2', source: 'STEAM', clientTimestamp: new Date(T0).toISOString() }]);
    // Nothing more goes out for it.
    const before = fake.seen.length;
    await vi.advanceTimersByTimeAsync(HEARTBEAT * 2);
    expect(fake.seen.length).toBe(before);
    // The next launch takes the notice away.
    await tracker.handleLaunched({ ...store, watchExePath: null });
    expect(tracker.view().notice).toBeNull();
  });

  it('a path first seen late keeps its session past the limit, and ends as usual once gone', async () => {
    const seenFrom = PATH_NEVER_SEEN_LIMIT_MS - 60000;
    const goneAt = PATH_NEVER_SEEN_LIMIT_MS + 60000;
    shell.answer(RUNNING, () => Date.now() - T0 >= seenFrom && Date.now() - T0 < goneAt);
    const { tracker } = setup();
    await tracker.handleLaunched(store);
    await vi.advanceTimersByTimeAsync(goneAt + PATH_POLL);
    expect(ends().map(since)).toEqual([goneAt]);
    expect(tracker.view().notice).toBeNull();
  });

  it('ends after the grace once the seen executable is gone', async () => {
    const asked: unknown[] = [];
    shell.answer(RUNNING, (args) => {
      asked.push(args);
      return Date.now() - T0 <= 50000;
    });
    const { tracker } = setup();
    await tracker.handleLaunched(store);
    await vi.advanceTimersByTimeAsync(120000);
    expect(asked[0]).toEqual({ path: 'C:\\Steam\\tf.exe' });
    expect(ends().map(since)).toEqual([120000]);
  });
});

// Watches count time on the page's monotonic clock, and the times sent are the session's start
// plus that clock: a wall clock moved during the session moves neither.
describe('a clock moved', () => {
  const steam: LaunchedEventDetail = { userGameId: 'ug-2', gameTitle: 'Tf', source: 'STEAM', pid: null, watchExePath: 'C:\\Steam\\tf.exe' };
  const TWO_HOURS = 2 * 3600_000;
  it.each<[string, LaunchedEventDetail, string, (n: number) => unknown, boolean]>([
    ['local watch', local, CHECK, () => ({ running: false, treeExePaths: [], treePids: [] }), false],
    ['path watch', steam, 'is_executable_path_running', (n) => n === 1, false],
    ['local watch of an offline session', local, CHECK, () => ({ running: false, treeExePaths: [], treePids: [] }), true],
  ])('does not lengthen a session under a %s', async (_n, detail, cmd, answer, down) => {
    let n = 0;
    shell.answer(cmd, () => answer(++n));
    svc.down = down;
    const { tracker } = setup();
    await tracker.handleLaunched(detail);
    await vi.advanceTimersByTimeAsync(60000);
    vi.setSystemTime(Date.now() - TWO_HOURS);
    await vi.advanceTimersByTimeAsync(60000);
    expect(tracker.view().banner).toBeNull();
    if (!down) {
      expect(ends()).toHaveLength(1);
      return;
    }
    const end = (await queued()).find((q) => q.eventType === 'end');
    expect(end?.payload.clientTimestamp).toBe(new Date(T0 + 120000).toISOString());
  });

  it.each([
    ['on', TWO_HOURS],
    ['back', -TWO_HOURS],
  ])('2 h %s mid-game offline: the queued heartbeat and end keep their monotonic times', async (_n, jump) => {
    svc.down = true;
    const t0 = performance.now();
    // The game runs 300 s, then exits: four idle polls later (309 s) the session ends.
    shell.answer(CHECK, () => ({ running: performance.now() - t0 < 300000, treeExePaths: [], treePids: [] }));
    const { tracker } = setup();
    await tracker.handleLaunched(local);
    await vi.advanceTimersByTimeAsync(60000);
    vi.setSystemTime(Date.now() + jump);
    await vi.advanceTimersByTimeAsync(300000);
    expect(tracker.view().banner).toBeNull();
    const at = (ms: number) => new Date(T0 + ms).toISOString();
    expect((await queued()).map((q) => [q.eventType, q.payload.clientTimestamp, q.payload.startClientTimestamp])).toEqual([
      ['start', at(0), undefined],
      ['heartbeat', at(180000), at(0)],
      ['end', at(309000), undefined],
    ]);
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
    expect((await queued()).map((q) => [q.eventType, q.payload])).toEqual([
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
    expect((await queued()).map((q) => q.eventType)).toEqual(['start', 'end']);
    expect(paths()).toEqual(['POST /telemetry/play-sessions']);
  });

  it('a failed heartbeat and end of a service session are queued with its id', async () => {
    svc.failHeartbeat = true;
    const { tracker } = setup();
    await tracker.handleLaunched({ ...local, pid: null, watchExePath: null });
    await vi.advanceTimersByTimeAsync(0);
    svc.down = true;
    await tracker.endPlaySession();
    expect((await queued()).map((q) => [q.eventType, q.payload.sessionId])).toEqual([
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
    expect(fake.seen.at(-1)).toMatchObject({
      url: expect.objectContaining({ pathname: '/telemetry/product-events' }),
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
    expect(fake.seen).toEqual([]);
    expect(await queued()).toEqual([]);
  });
});

// The open session is kept in the shell's store for its user, so that a later page can go on
// with it; the tests of that are in restart.test.ts.
describe('the stored session', () => {
  const stored = () => shell.playSessions.get('u1');

  it.each([
    ['sent', false],
    ['queued', true],
  ])('is stored from the start and cleared only once the end is %s', async (_n, endFails) => {
    const storedWhenEnding: boolean[] = [];
    fake.on('POST /telemetry/play-sessions/ps-1/end', () => {
      storedWhenEnding.push(stored() !== undefined);
      return endFails ? 'network-error' : json(200, {});
    });
    shell.answer('offline_enqueue_telemetry', (a) => {
      if (a.eventType === 'end') storedWhenEnding.push(stored() !== undefined);
      return 1;
    });
    const { tracker } = setup();
    await tracker.handleLaunched({ ...local, pid: null, watchExePath: null });
    expect(stored()).toBeDefined();
    await tracker.endPlaySession();
    expect(storedWhenEnding).toEqual(endFails ? [true, true] : [true]);
    expect(stored()).toBeUndefined();
  });

  it('an end that could be neither sent nor queued leaves the session stored', async () => {
    const { tracker } = setup();
    await tracker.handleLaunched({ ...local, pid: null, watchExePath: null });
    svc.down = true;
    shell.failing.set('offline_enqueue_telemetry', 'database is locked');
    await tracker.endPlaySession();
    expect(stored()).toBeDefined();
  });

  it('is saved again when the tree grows, and at each poll that sees the game running', async () => {
    let pids = [100];
    shell.answer(CHECK, () => ({ running: true, treeExePaths: [], treePids: pids }));
    const { tracker } = setup();
    await tracker.handleLaunched(local);
    const saves = () => shell.args('offline_set_play_session').length;
    await vi.advanceTimersByTimeAsync(9000);
    const afterFirstPolls = saves();
    pids = [100, 200];
    await vi.advanceTimersByTimeAsync(3000);
    expect(saves()).toBe(afterFirstPolls + 1);
    const before = saves();
    await vi.advanceTimersByTimeAsync(600000);
    expect(saves() - before).toBeGreaterThanOrEqual(600000 / LOCAL_POLL_MS - 1);
    expect(saves() - before).toBeLessThanOrEqual(600000 / LOCAL_POLL_MS + 1);
  });
});

describe('dispose', () => {
  it.each([
    ['reaches the service', false],
    ['fails', true],
  ])('while the start request is in flight leaves no timers when the start %s', async (_n, down) => {
    shell.answerValue(CHECK, { running: true, treeExePaths: [], treePids: [] });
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
    const before = fake.seen.length;
    await vi.advanceTimersByTimeAsync(400000);
    expect(fake.seen.length).toBe(before);
    expect(tracker.view().banner).toBeNull();
  });
});
