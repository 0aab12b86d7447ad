// A game that runs across a sign-out: its session ends (or its end is queued) while the store
// still belongs to the user, and a later page of the same user picks the game up again with a
// new session. A sign-out is followed by new pages (the sign-in page, then the launcher).
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { LaunchedEventDetail } from '../library/types';
import { json, jwtExpiringIn, type FakeApi } from '../testing/fakeApi';
import type { FakeShell } from '../testing/fakeShell';

import { closePage, installTrackerFakes, launch, openPage, removeTrackerFakes, type TrackerFakes, type TrackerPage } from './testPages';

let fake: FakeApi;
let shell: FakeShell;
let page: TrackerPage | undefined;
let svc: TrackerFakes['svc'];
let game: TrackerFakes['game'];

const local: LaunchedEventDetail = { userGameId: 'ug-1', gameTitle: 'Hollow Pines', source: 'LOCAL', pid: 100, watchExePath: '/games/pines/start.sh' };
const steam: LaunchedEventDetail = { userGameId: 'ug-2', gameTitle: 'Iron Tide', source: 'STEAM', pid: null, watchExePath: 'Z:\\mnt\\games\\tide.exe' };

const requests = () => fake.seen.map((r) => `${r.method} ${r.url.pathname}`);
const starts = () => fake.seen.filter((r) => r.method === 'POST' && r.url.pathname === '/telemetry/play-sessions');
// The calls in the order they reached the service or the shell.
let order: string[];

beforeEach(async () => {
  ({ fake, shell, svc, game, order } = installTrackerFakes());
  page = undefined;
  page = await openPage('u1');
});

afterEach(removeTrackerFakes);

describe('sign-out while a game runs', () => {
  it.each([
    ['a local game', local],
    ['a store game watched by its path', steam],
  ])('ends the session first, and the same user signed in again gets a new one for %s', async (_n, detail) => {
    await launch(detail);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(page!.view().banner?.sessionId).toBe('ps-1');

    await page!.store.switchOfflineUser(null);
    expect(order.slice(-2)).toEqual(['POST /telemetry/play-sessions/ps-1/end', 'switch null']);
    expect(page!.view().banner).toBeNull();

    // Signed out for a minute, then the launcher of the same user again.
    await vi.advanceTimersByTimeAsync(60_000);
    page = await openPage('u1');
    expect(starts().map((r) => r.body)).toEqual([
      { userGameId: detail.userGameId, source: detail.source },
      { userGameId: detail.userGameId, source: detail.source },
    ]);
    expect(page!.view().banner?.sessionId).toBe('ps-2');

    // The game was already seen: once it exits the session ends without a new grace period.
    game.running = false;
    await vi.advanceTimersByTimeAsync(20_000);
    expect(requests()).toContain('POST /telemetry/play-sessions/ps-2/end');
    expect(page!.view().banner).toBeNull();
  });

  it('queues the end in the user\'s own queue when the service cannot take it', async () => {
    await launch(local);
    svc.down = true;
    await page!.store.switchOfflineUser(null);
    const queued = shell.calls.findIndex((c) => c.cmd === 'offline_enqueue_telemetry' && c.args.eventType === 'end');
    const switched = shell.calls.findIndex((c) => c.cmd === 'offline_switch_user' && c.args.userId === null);
    expect(queued).toBeGreaterThan(-1);
    expect(queued).toBeLessThan(switched);
    expect(JSON.parse(String(shell.calls[queued].args.payloadJson))).toMatchObject({ sessionId: 'ps-1', userGameId: 'ug-1' });
  });

  it.each<[string, () => void, string]>([
    ['the game exited meanwhile', () => (game.running = false), 'u1'],
    ['another user signs in', () => {}, 'u2'],
  ])('no new session when %s', async (_n, meanwhile, next) => {
    await launch(local);
    await page!.store.switchOfflineUser(null);
    meanwhile();
    page = await openPage(next);
    expect(starts()).toHaveLength(1);
    expect(page!.view().banner).toBeNull();
    // Nor later, when the first user comes back.
    game.running = true;
    page = await openPage('u1');
    expect(starts()).toHaveLength(1);
  });

  it('a game with nothing to watch is not picked up again', async () => {
    await launch({ ...steam, watchExePath: null });
    await page!.store.switchOfflineUser(null);
    expect(requests()).toContain('POST /telemetry/play-sessions/ps-1/end');
    page = await openPage('u1');
    expect(starts()).toHaveLength(1);
  });
});

// Picking a game up again goes only on what the shell says of it, and never over a session of
// the page's own.
describe('a game picked up again', () => {
  it.each<[string, () => Promise<void> | void]>([
    ['a game its sign-out left', () => page!.store.switchOfflineUser(null)],
    ['a session its reload left', closePage],
  ])('leaves a session opened before the user is switched to alone: %s', async (_n, leave) => {
    await launch(local);
    await leave();
    // The new page's launch comes before its start-up check has switched to the user.
    page = await openPage(null);
    await launch(steam);
    await page.store.switchOfflineUser('u1');
    await vi.advanceTimersByTimeAsync(30_000);
    expect(page.view().banner).toMatchObject({ sessionId: 'ps-2', source: 'STEAM' });
    expect(starts()).toHaveLength(2);
    expect(requests()).not.toContain('POST /telemetry/play-sessions/ps-2/end');
  });

  it.each<[string, LaunchedEventDetail, string, () => unknown]>([
    ['a local check without an answer', local, 'check_local_play_session', () => null],
    ['a local check that fails', local, 'check_local_play_session', () => Promise.reject(new Error('busy'))],
    ['a local check that names no state', local, 'check_local_play_session', () => ({ treePids: [100] })],
    ['a path check without an answer', steam, 'is_executable_path_running', () => null],
    ['a path check that fails', steam, 'is_executable_path_running', () => Promise.reject(new Error('busy'))],
  ])('no new session after %s', async (_n, detail, check, answer) => {
    await launch(detail);
    await page!.store.switchOfflineUser(null);
    shell.answer(check, answer);
    page = await openPage('u1');
    await vi.advanceTimersByTimeAsync(30_000);
    expect(starts()).toHaveLength(1);
    expect(page.view().banner).toBeNull();
  });

  // A launcher (pid 100) that started the game (pid 101) and exited: only the tree known from the
  // earlier page still finds the game.
  it.each<[string, () => Promise<void> | void, string]>([
    ['a sign-out', () => page!.store.switchOfflineUser(null), 'ps-2'],
    ['a reload', closePage, 'ps-1'],
  ])('keeps following the game through the process tree known before %s', async (_n, leave, id) => {
    let launcherRunning = true;
    shell.answer('check_local_play_session', (args) => {
      const known = (args.knownPids as number[]).includes(101);
      const running = game.running && (launcherRunning || known);
      return { running, treeExePaths: running ? ['\\games\\pines\\engine'] : [], treePids: running ? [101] : [] };
    });
    await launch(local);
    await vi.advanceTimersByTimeAsync(10_000);
    launcherRunning = false;
    await leave();
    page = await openPage('u1');
    await vi.advanceTimersByTimeAsync(60_000);
    expect(page.view().banner?.sessionId).toBe(id);
    expect(shell.lastArgs('check_local_play_session')).toMatchObject({ rootPid: 100, knownPids: [100, 101] });

    // Past the launch's grace period, the session ends with the game.
    game.running = false;
    await vi.advanceTimersByTimeAsync(60_000);
    expect(requests()).toContain(`POST /telemetry/play-sessions/${id}/end`);
  });
});

// The session declared invalid (here: a heartbeat answered 401 and the token refresh refused):
// the tokens are gone before the sign-out's clean-up ends the session.
describe('a forced sign-out while a game runs', () => {
  it('queues the end for its user at once: no request of the tracker goes out without its token', async () => {
    shell.tokens = { access: jwtExpiringIn(3600), refresh: 'refresh-token-0123456789' };
    (await import('../auth/apiAuthHooks')).installApiAuthHooks();
    const { endSession } = await import('../auth/useAuthSession');
    const noop = () => {};
    const onInvalidated = () => void endSession({ setUser: noop, setTokenState: noop, setLoading: noop, setSessionReady: noop });
    window.addEventListener('quillmar:session-invalidated', onInvalidated);
    try {
      const launchedAt = Date.now();
      fake.on('PATCH /telemetry/play-sessions/ps-1/heartbeat', (req) => {
        order.push(`${req.method} ${req.url.pathname}`);
        return Date.now() - launchedAt < 60_000 ? json(200, {}) : json(401, {});
      });
      fake.on('POST /auth/refresh', () => json(401, {}));
      await launch(steam);
      await vi.advanceTimersByTimeAsync(180_000);
      await vi.advanceTimersByTimeAsync(1_000);

      expect(order.at(-1)).toBe('switch null');
      expect(page!.view().banner).toBeNull();
      const tracker = fake.seen.filter((r) => r.url.pathname.startsWith('/telemetry/'));
      expect(tracker.map((r) => [`${r.method} ${r.url.pathname}`, r.headers.Authorization?.startsWith('Bearer ') ?? false])).toEqual([
        ['POST /telemetry/play-sessions', true],
        ['PATCH /telemetry/play-sessions/ps-1/heartbeat', true],
        ['PATCH /telemetry/play-sessions/ps-1/heartbeat', true],
      ]);
      const queued = shell.calls.findIndex((c) => c.cmd === 'offline_enqueue_telemetry' && c.args.eventType === 'end');
      const switched = shell.calls.findIndex((c) => c.cmd === 'offline_switch_user' && c.args.userId === null);
      expect(queued).toBeGreaterThan(-1);
      expect(queued).toBeLessThan(switched);
      expect(JSON.parse(String(shell.calls[queued].args.payloadJson))).toMatchObject({ sessionId: 'ps-1', userGameId: 'ug-2' });
    } finally {
      window.removeEventListener('quillmar:session-invalidated', onInvalidated);
    }
  });
});
