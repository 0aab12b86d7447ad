// A game that runs across a sign-out: its session ends (or its end is queued) while the store
// still belongs to the user, and a later page of the same user picks the game up again with a
// new session. A sign-out is followed by new pages (the sign-in page, then the launcher).
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { LaunchedEventDetail } from '../library/types';
import { installFakeApi, json, type FakeApi } from '../testing/fakeApi';
import { installFakeShell, removeFakeShell, type FakeShell } from '../testing/fakeShell';

import type { TrackerView } from './playSessionTracker';

type Store = typeof import('../offline/shellStore');
type Tracking = typeof import('./pageTracking');

interface Page {
  store: Store;
  tracking: Tracking;
  view: () => TrackerView;
}

let fake: FakeApi;
let shell: FakeShell;
let page: Page | undefined;
const svc = { down: false, sessions: 0 };
// What the shell's process check answers: is the game running, and its tree.
const game = { running: true };

const local: LaunchedEventDetail = { userGameId: 'ug-1', gameTitle: 'Hollow Pines', source: 'LOCAL', pid: 100, watchExePath: '/games/pines/start.sh' };
const steam: LaunchedEventDetail = { userGameId: 'ug-2', gameTitle: 'Iron Tide', source: 'STEAM', pid: null, watchExePath: 'Z:\\mnt\\games\\tide.exe' };

/** A fresh page: its own modules, the tracker attached, the user switched as the start-up check does. */
async function openPage(userId: string | null): Promise<Page> {
  page?.tracking.stopPlaySessionTracking();
  vi.resetModules();
  (await import('../api')).markAuthSessionReady();
  const store = await import('../offline/shellStore');
  const tracking = await import('./pageTracking');
  let last: TrackerView = { banner: null, toast: null };
  tracking.attachPlaySessionTracking({ invalidateQueries: () => {} }, (v) => (last = v));
  if (userId !== null) await store.switchOfflineUser(userId);
  await vi.advanceTimersByTimeAsync(0);
  return { store, tracking, view: () => last };
}

async function launch(detail: LaunchedEventDetail) {
  const { dispatchQuillmarLaunched } = await import('../launch/launchGame');
  dispatchQuillmarLaunched(detail);
  await vi.advanceTimersByTimeAsync(0);
}

const requests = () => fake.seen.map((r) => `${r.method} ${r.url.pathname}`);
const starts = () => fake.seen.filter((r) => r.method === 'POST' && r.url.pathname === '/telemetry/play-sessions');
// The calls in the order they reached the service or the shell.
let order: string[] = [];

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'setInterval', 'clearTimeout', 'clearInterval', 'Date', 'performance'] });
  sessionStorage.clear();
  svc.down = false;
  svc.sessions = 0;
  game.running = true;
  order = [];
  fake = installFakeApi({
    fallback: (req) => {
      order.push(`${req.method} ${req.url.pathname}`);
      if (svc.down) return 'network-error';
      if (req.url.pathname === '/telemetry/play-sessions') return json(200, { id: `ps-${++svc.sessions}` });
      return json(200, {});
    },
  });
  shell = installFakeShell();
  shell.answer('check_local_play_session', () => ({ running: game.running, treeExePaths: game.running ? ['\\games\\pines\\engine'] : [], treePids: game.running ? [100, 101] : [] }));
  shell.answer('is_executable_path_running', () => game.running);
  const recordSwitch = (args: Record<string, unknown>) => {
    order.push(`switch ${String(args.userId)}`);
    return null;
  };
  shell.answer('offline_switch_user', recordSwitch);
  page = undefined;
  page = await openPage('u1');
});

afterEach(() => {
  page?.tracking.stopPlaySessionTracking();
  vi.useRealTimers();
  removeFakeShell();
});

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
