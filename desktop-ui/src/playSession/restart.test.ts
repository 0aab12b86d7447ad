// A game that runs while its page goes away (a reload, a crash of the web process, the program
// killed or restarted, the machine switched off): the next page of the same user goes on with the
// same session while the game still runs, and otherwise queues its end at the last time the game
// was seen. Another user's page leaves it alone.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { LaunchedEventDetail } from '../library/types';
import type { FakeApi } from '../testing/fakeApi';
import type { FakeShell } from '../testing/fakeShell';

import { LOCAL_POLL_MS, PATH_NEVER_SEEN_LIMIT_MS, PATH_POLL_MS } from './playSessionTracker';
import { closePage, installTrackerFakes, launch, openPage, removeTrackerFakes, type TrackerFakes, type TrackerPage } from './testPages';

let fake: FakeApi;
let shell: FakeShell;
let page: TrackerPage;
let svc: TrackerFakes['svc'];
let game: TrackerFakes['game'];

const T0 = Date.UTC(2026, 0, 5, 18, 0, 0);
const local: LaunchedEventDetail = { userGameId: 'ug-1', gameTitle: 'Hollow Pines', source: 'LOCAL', pid: 100, watchExePath: '/games/pines/start.sh' };
const steam: LaunchedEventDetail = { userGameId: 'ug-2', gameTitle: 'Iron Tide', source: 'STEAM', pid: null, watchExePath: 'Z:\\mnt\\games\\tide.exe' };
const unwatched: LaunchedEventDetail = { ...steam, watchExePath: null };

const starts = () => fake.seen.filter((r) => r.method === 'POST' && r.url.pathname === '/telemetry/play-sessions');
const sent = (suffix: string) => fake.seen.filter((r) => r.url.pathname.endsWith(suffix)).map((r) => `${r.method} ${r.url.pathname}`);
const queued = (eventType: string) =>
  shell.telemetry.filter((r) => r.eventType === eventType).map((r) => JSON.parse(r.payloadJson) as Record<string, unknown>);
const at = (ms: number) => new Date(T0 + ms).toISOString();
const elapsed = () => Date.now() - T0;

/** The program (or the whole machine) ends: the page goes, and the shell with its active user. */
function programEnds({ reboot }: { reboot: boolean }) {
  closePage();
  shell.offlineUser = null;
  if (reboot) shell.boot += 1;
}

beforeEach(async () => {
  ({ fake, shell, svc, game } = installTrackerFakes());
  vi.setSystemTime(T0);
  page = await openPage('u1');
});

afterEach(removeTrackerFakes);

describe('a page that starts while the game still runs', () => {
  it.each<[string, LaunchedEventDetail, boolean]>([
    ['a local game', local, false],
    ['a store game watched by its path', steam, false],
    ['an offline-started local game', local, true],
    ['a game without a watch', unwatched, false],
  ])('goes on with the same session after a reload: %s', async (_n, detail, offline) => {
    svc.down = offline;
    await launch(detail);
    const id = page.view().banner?.sessionId;
    await vi.advanceTimersByTimeAsync(60_000);
    closePage();
    await vi.advanceTimersByTimeAsync(5_000);
    page = await openPage('u1');

    expect(page.view().banner).toEqual({ sessionId: id, gameTitle: detail.gameTitle, source: detail.source, watchExePath: detail.watchExePath });
    expect(starts()).toHaveLength(1);
    // The heartbeats go on in the same session: the one due at 180 s of play comes at 180 s.
    await vi.advanceTimersByTimeAsync(180_000 - elapsed());
    if (offline) {
      expect(queued('start')).toHaveLength(1);
      expect(queued('heartbeat').map((p) => [p.clientTimestamp, p.startClientTimestamp])).toEqual([[at(180_000), at(0)]]);
    } else {
      // One at the start, one at 180 s.
      expect(sent('/heartbeat')).toEqual(Array(2).fill(`PATCH /telemetry/play-sessions/${id}/heartbeat`));
    }
    if (detail.watchExePath === null) return;

    game.running = false;
    await vi.advanceTimersByTimeAsync(30_000);
    expect(page.view().banner).toBeNull();
    if (offline) expect(queued('end')).toEqual([{ userGameId: detail.userGameId, source: detail.source, clientTimestamp: expect.any(String) }]);
    else expect(sent('/end')).toEqual([`POST /telemetry/play-sessions/${id}/end`]);
    expect(shell.playSessions.size).toBe(0);
  });

  it.each<[string, (s: FakeShell) => void]>([
    ['fails', (s) => void s.failing.set('check_local_play_session', 'busy')],
    ['says nothing', (s) => s.answerValue('check_local_play_session', null)],
  ])('a local game goes on after a reload when the check %s then: the watch ends nothing on a guess', async (_n, silence) => {
    await launch(local);
    const id = page.view().banner?.sessionId;
    await vi.advanceTimersByTimeAsync(60_000);
    closePage();
    silence(shell);
    page = await openPage('u1');
    expect(page.view().banner?.sessionId).toBe(id);
    expect(queued('end')).toEqual([]);
    expect(shell.playSessions.has('u1')).toBe(true);

    shell.failing.delete('check_local_play_session');
    shell.answer('check_local_play_session', () => ({ running: game.running, treeExePaths: [], treePids: game.running ? [100] : [] }));
    await vi.advanceTimersByTimeAsync(180_000 - elapsed());
    expect(sent('/heartbeat')).toEqual(Array(2).fill(`PATCH /telemetry/play-sessions/${id}/heartbeat`));
    game.running = false;
    await vi.advanceTimersByTimeAsync(30_000);
    expect(sent('/end')).toEqual([`POST /telemetry/play-sessions/${id}/end`]);
  });

  it('a path not seen yet goes on after a reload, and still ends at its limit, at the launch', async () => {
    game.running = false;
    await launch(steam);
    await vi.advanceTimersByTimeAsync(300_000);
    closePage();
    page = await openPage('u1');
    expect(page.view().banner?.sessionId).toBe('ps-1');
    await vi.advanceTimersByTimeAsync(PATH_NEVER_SEEN_LIMIT_MS - elapsed() - 10_000);
    expect(page.view().banner).not.toBeNull();
    await vi.advanceTimersByTimeAsync(20_000);
    expect(page.view().banner).toBeNull();
    expect(page.view().notice).not.toBeNull();
    expect(queued('end')).toEqual([{ sessionId: 'ps-1', userGameId: 'ug-2', source: 'STEAM', clientTimestamp: at(0) }]);
  });

  it('a game with nothing to watch is ended at its last save after the machine restarted', async () => {
    await launch(unwatched);
    // The heartbeat at 180 s is its last save.
    await vi.advanceTimersByTimeAsync(200_000);
    programEnds({ reboot: true });
    await vi.advanceTimersByTimeAsync(3_600_000);
    page = await openPage('u1');
    expect(page.view().banner).toBeNull();
    expect(queued('end')).toEqual([{ sessionId: 'ps-1', userGameId: 'ug-2', source: 'STEAM', clientTimestamp: at(180_000) }]);
    expect(shell.playSessions.size).toBe(0);
  });
});

describe('a page that starts after the game ended', () => {
  it.each<[string, LaunchedEventDetail, boolean, boolean]>([
    ['the program restarted, the game gone', local, false, false],
    ['the machine restarted', local, true, false],
    ['a path-watched game, the machine restarted', steam, true, false],
    ['an offline-started game, the program restarted', local, false, true],
  ])('queues the end at the last sighting: %s', async (_n, detail, reboot, offline) => {
    svc.down = offline;
    await launch(detail);
    // Played 100 s, then the program was killed; an hour later it starts again.
    await vi.advanceTimersByTimeAsync(100_000);
    programEnds({ reboot });
    game.running = false;
    await vi.advanceTimersByTimeAsync(3_600_000);
    svc.down = false;
    const checksBefore = shell.calls.length;
    page = await openPage('u1');

    expect(page.view().banner).toBeNull();
    expect(starts()).toHaveLength(1);
    expect(sent('/end')).toEqual([]);
    const [end] = queued('end');
    expect(end).toEqual({ ...(offline ? {} : { sessionId: 'ps-1' }), userGameId: detail.userGameId, source: detail.source, clientTimestamp: expect.any(String) });
    const endAt = Date.parse(String(end.clientTimestamp)) - T0;
    expect(endAt).toBeLessThanOrEqual(100_000);
    expect(endAt).toBeGreaterThanOrEqual(100_000 - PATH_POLL_MS - 10_000);
    expect(shell.playSessions.size).toBe(0);
    // Another boot: nothing of the session can still run, so nothing is asked.
    const asked = shell.calls.slice(checksBefore).filter((c) => c.cmd === 'check_local_play_session' || c.cmd === 'is_executable_path_running');
    expect(asked.length > 0).toBe(!reboot);
  });
});

describe('a game killed with its program long after it was first seen', () => {
  it.each<[string, LaunchedEventDetail, number]>([
    ['a local game', local, LOCAL_POLL_MS],
    ['a path-watched game', steam, PATH_POLL_MS],
  ])('loses no more of its time than one poll: %s', async (_n, detail, poll) => {
    await launch(detail);
    // Seen at every poll for 55 s, then the program is killed and the game ends meanwhile.
    await vi.advanceTimersByTimeAsync(55_000);
    programEnds({ reboot: false });
    game.running = false;
    await vi.advanceTimersByTimeAsync(60_000);
    page = await openPage('u1');

    const [end] = queued('end');
    const endAt = Date.parse(String(end?.clientTimestamp)) - T0;
    expect(endAt).toBeLessThanOrEqual(55_000);
    expect(endAt).toBeGreaterThan(55_000 - poll);
  });
});

describe('a stored session this page cannot read', () => {
  it('is let go of, and ends or resumes nothing', async () => {
    closePage();
    shell.playSessions.set('u1', { sessionJson: '{"version":1,"detail":{}}', savedAt: performance.now(), boot: shell.boot });
    page = await openPage('u1');
    expect(shell.playSessions.size).toBe(0);
    expect(shell.telemetry).toEqual([]);
    expect(page.view().banner).toBeNull();
    await launch(local);
    expect(page.view().banner?.sessionId).toBe('ps-1');
  });
});

describe('another user', () => {
  it("never ends or resumes a session: the store is the user's own, and read only once switched to", async () => {
    await launch(local);
    await vi.advanceTimersByTimeAsync(30_000);
    // The shell keeps running with u1's store open; a page of u2 starts.
    page = await openPage('u2');
    await vi.advanceTimersByTimeAsync(200_000);
    expect(page.view().banner).toBeNull();
    expect(queued('end')).toEqual([]);
    expect(sent('/end')).toEqual([]);
    expect(sent('/heartbeat')).toHaveLength(1);
    expect(shell.playSessions.has('u1')).toBe(true);

    page = await openPage('u1');
    expect(page.view().banner?.sessionId).toBe('ps-1');
    expect(starts()).toHaveLength(1);
  });
});
