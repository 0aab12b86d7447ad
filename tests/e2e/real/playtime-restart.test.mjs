// Play time on the real program when the page or the program goes away while a game runs: a
// reload, kill -9 of the program, a crash of the web process, and a game that ends while the
// program is down. The fake service records every play-session request; each test reports the
// time the service ends up with beside the game's real play time (its process's life, seen from
// the test). The page's monotonic clock is moved on so that a heartbeat falls due soon after the
// page comes back, rather than after three minutes.
import assert from 'node:assert/strict';
import { mkdtemp } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { startFakeApi } from '../lib/fake-api.mjs';
import * as game from '../lib/real-game.mjs';
import { accessTokenFor, eventually } from '../lib/real-wait.mjs';
import { e2eApiPort, invokeShell as invoke, startShellProgram } from '../lib/shell-program.mjs';

const { user: USER, refresh: REFRESH } = game.player('restart');
const HEARTBEAT_MS = 180_000;
// A sighting of the game is saved with the session at each poll of the local watch.
const SIGHTING_SAVE_MS = 3_000;

let api;
let shell;
let home;
let ember;

const seconds = (ms) => Math.round(ms / 100) / 10;
const starts = () => api.requestsTo('POST', '/telemetry/play-sessions');
const beatsOf = (id) => api.requestsTo('PATCH', `/telemetry/play-sessions/${id}/heartbeat`);
const endOf = (id) => api.requestsTo('POST', `/telemetry/play-sessions/${id}/end`)[0];

/** Moves the page's clock on until its session is `at` ms old; waits until the page has saved that. */
async function sessionTimeTo(at) {
  await game.moveClock(shell.driver, at - (await game.storedSession(shell.driver)).now);
  await eventually(async () => (await game.storedSession(shell.driver))?.savedAt >= at - 1_000, 'the moved clock saved with the session');
}

before(async () => {
  api = await startFakeApi({ port: e2eApiPort, lifetimeMs: 900_000 });
  home = await mkdtemp(join(process.env.QM_TEST_TMP || tmpdir(), 'qm-e2e-restart-home-'));
  ember = await game.localGame(join(home, 'games', 'ember'), 'rs1', 'Ember Reach', 'exec');
  game.answerLibrary(api, USER, [ember.entry]);
  api.answer('POST', '/telemetry/play-sessions/batch', (req) => ({ body: { processed: req.json?.events?.length ?? 0 } }));
  shell = await startShellProgram({ home });
  await game.openGamesSignedIn(shell.driver, { token: accessTokenFor(USER.id), refresh: REFRESH });
});

after(() => game.endGameSuite({ shell, api, home }));

describe('play time when the page or the program goes away mid-game', () => {
  it('the same session goes on after a reload, kill -9 of the program and a crash of the web process', async (t) => {
    const { title } = ember.entry;
    const { pid, launchedAt } = await game.playLocal(shell, api, ember, 1);
    await shell.driver.navigate().refresh();
    await game.bannerShown(shell.driver, title);
    assert.equal((await game.storedSession(shell.driver))?.sessionId, 'ps-rs1-1', 'the session is kept for the user');

    // Each time the next heartbeat is made due soon after the page is back, which takes its
    // time on a busy machine.
    await sessionTimeTo(HEARTBEAT_MS - 40_000);
    await game.killAndRestart(shell);
    await game.bannerShown(shell.driver, title);
    await game.serviceSees(api, () => beatsOf('ps-rs1-1').length === 2, 'the heartbeat of the same session', 60_000);

    // The driver gives up its session with the crashed page, which the program then shows
    // again out of its reach: from here only the service sees what the page does.
    await sessionTimeTo(2 * HEARTBEAT_MS - 25_000);
    const webProcess = await shell.webProcessPid();
    assert.ok(webProcess, 'the page has a web process');
    process.kill(webProcess, 'SIGKILL');
    await game.serviceSees(api, () => beatsOf('ps-rs1-1').length === 3, 'the heartbeat of the same session after the crash', 60_000);
    assert.equal(starts().length, 1, 'no session was started again');

    process.kill(pid, 'SIGTERM');
    await eventually(() => !game.alive(pid), 'the game to exit');
    const playEnd = Date.now();
    const end = await game.serviceSees(api, () => endOf('ps-rs1-1'), 'the end of the session', 40_000);
    t.diagnostic(
      `reload, kill -9 and web process crash mid-game: played ${seconds(playEnd - launchedAt)} s; ` +
        `the service has ${seconds(end.at - starts()[0].at)} s`,
    );
  });

  it('a game that ended while the program was down has its end queued at its last sighting', async (t) => {
    // A program under a driver again, after the crash of the test before.
    await game.killAndRestart(shell);
    const { pid, launchedAt } = await game.playLocal(shell, api, ember, 2);
    // Seen running at the watch's first polls.
    await new Promise((r) => setTimeout(r, 8_000));
    let playEnd = 0;
    const killedAt = await game.killAndRestart(shell, async () => {
      process.kill(pid, 'SIGTERM');
      await eventually(() => !game.alive(pid), 'the game to exit');
      playEnd = Date.now();
      await new Promise((r) => setTimeout(r, 5_000));
    });
    const restartedAt = Date.now();
    // Queued by the page of the user once it has switched to them (the shell has no user before).
    await eventually(async () => {
      const rows = await invoke(shell.driver, 'offline_get_pending_telemetry', { limit: 50 }).catch(() => []);
      return rows.some((r) => r.eventType === 'end' && JSON.parse(r.payloadJson).sessionId === 'ps-rs1-2');
    }, 'the end in the queue');
    // The network coming back sends the queue at once, rather than at the next minute's replay.
    await shell.driver.executeScript(`window.dispatchEvent(new Event('online'))`);
    const batch = await game.serviceSees(
      api,
      () => api.requestsTo('POST', '/telemetry/play-sessions/batch').find((r) => r.json?.events?.some((e) => e.sessionId === 'ps-rs1-2')),
      'the end in a replayed batch',
    );
    const ends = batch.json.events.filter((e) => e.sessionId === 'ps-rs1-2');
    assert.deepEqual(ends.map((e) => [e.eventType, e.userGameId]), [['end', ember.entry.userGameId]]);
    const endAt = Date.parse(ends[0].clientTimestamp);
    assert.ok(endAt >= launchedAt && endAt <= killedAt, `the end ${ends[0].clientTimestamp} is a sighting before the kill`);
    assert.ok(killedAt - endAt <= SIGHTING_SAVE_MS + 5_000, `the end ${ends[0].clientTimestamp} is the last sighting saved`);
    assert.ok(restartedAt - endAt > 5_000, 'not the time of the restart');
    assert.equal(endOf('ps-rs1-2'), undefined, 'the ended session was not taken up again');
    assert.equal(starts().length, 2);
    t.diagnostic(
      `kill -9, the game ended while the program was down: played ${seconds(playEnd - launchedAt)} s; ` +
        `the service has ${seconds(endAt - starts()[1].at)} s (its end queued, then replayed)`,
    );
  });
});
