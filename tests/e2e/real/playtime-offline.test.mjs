// Play time on the real program that reaches the service only through the queue: a session
// started offline while the page's wall clock is moved by two hours, and the end of a session
// when the service turns the user away mid-game (its token's refresh refused: a forced
// sign-out). Each test reports the time the service ends up with (from the replayed batch)
// beside the time played.
import assert from 'node:assert/strict';
import { mkdtemp } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { startFakeApi } from '../lib/fake-api.mjs';
import * as game from '../lib/real-game.mjs';
import { accessTokenFor, eventually, onPage, signInThroughForm } from '../lib/real-wait.mjs';
import { e2eApiPort, startShellProgram } from '../lib/shell-program.mjs';

const { user: USER, refresh: REFRESH } = game.player('offline');
const HOUR_MS = 3_600_000;

let api;
let shell;
let home;
let clock;
let turnedAway;
// While set, the service refuses to refresh the user's token.
let refused = false;

const seconds = (ms) => Math.round(ms / 100) / 10;
const batchEvents = () => api.requestsTo('POST', '/telemetry/play-sessions/batch').flatMap((r) => r.json?.events ?? []);
/** Sets the page's wall clock `ms` on (or back, and 0: right again); its monotonic clock goes on as it was. */
const setWallClock = (ms) =>
  shell.driver.executeScript(`
    const Real = window.__qmRealDate ?? Date;
    window.__qmRealDate = Real;
    window.Date = ${ms} === 0 ? Real : class extends Real {
      constructor(...a) { super(...(a.length ? a : [Real.now() + ${ms}])); }
      static now() { return Real.now() + ${ms}; }
    };`);
/** Sends the queue now, as the network coming back does, rather than at the next minute's replay. */
const replayNow = () => shell.driver.executeScript(`window.dispatchEvent(new Event('online'))`);

async function pressEnd() {
  // The game's details, where it was launched, hide the rest of the page while they are open.
  await game.closeDialog(shell.driver);
  const end = await eventually(() => shell.driver.executeScript(game.shownElement, '.play-session-banner button'), 'the End button');
  await end.click();
}

before(async () => {
  api = await startFakeApi({ port: e2eApiPort, lifetimeMs: 900_000 });
  home = await mkdtemp(join(process.env.QM_TEST_TMP || tmpdir(), 'qm-e2e-offline-home-'));
  clock = await game.localGame(join(home, 'games', 'clock'), 'ck1', 'Clock Tower', 'exec');
  turnedAway = await game.localGame(join(home, 'games', 'away'), 'fs1', 'Far Shore', 'exec');
  // The service never takes the start of the clock's game: its sessions run offline.
  api.answer('POST', '/telemetry/play-sessions', (req) =>
    req.json?.userGameId === clock.entry.userGameId ? { status: 503, body: { message: 'down' } } : { body: { id: 'ps-fs1-1' } },
  );
  // Unreachable for a refresh as for a start (a clock set on makes the token look expired), until
  // it refuses the user.
  api.answer('POST', '/auth/refresh', () => (refused ? { status: 401, body: {} } : { status: 503, body: { message: 'down' } }));
  api.answer('POST', '/auth/login', { body: { accessToken: accessTokenFor(USER.id), refreshToken: REFRESH, user: USER } });
  api.answer('POST', '/telemetry/play-sessions/batch', (req) => ({ body: { processed: req.json?.events?.length ?? 0 } }));
  game.answerLibrary(api, USER, [clock.entry, turnedAway.entry]);
  shell = await startShellProgram({ home });
  await game.openGamesSignedIn(shell.driver, { token: accessTokenFor(USER.id), refresh: REFRESH });
});

after(() => game.endGameSuite({ shell, api, home }));

describe('play time that goes through the queue', () => {
  for (const [moved, shift] of [
    ['on', 2 * HOUR_MS],
    ['back', -2 * HOUR_MS],
  ]) {
    it(`offline, the wall clock set two hours ${moved} mid-game moves none of the session's times`, async (t) => {
      const { pid, launchedAt } = await game.playLocal(shell, api, clock, null);
      await setWallClock(shift);
      await new Promise((r) => setTimeout(r, 5_000));
      await pressEnd();
      const playEnd = Date.now();
      // Set right again, so that the token does not look expired (or not yet valid) to the replay.
      await setWallClock(0);
      process.kill(pid, 'SIGTERM');
      const sent = batchEvents().length;
      await replayNow();
      const events = await game.serviceSees(
        api,
        () => batchEvents().length > sent && batchEvents().slice(sent),
        'the offline session in a replayed batch',
      );
      const at = (type) => Date.parse(events.find((e) => e.eventType === type && e.userGameId === clock.entry.userGameId).clientTimestamp);
      const service = at('end') - at('start');
      assert.ok(Math.abs(service - (playEnd - launchedAt)) < 3_000, `the service has ${service} ms for ${playEnd - launchedAt} ms played`);
      t.diagnostic(`offline, the clock set 2 h ${moved}: played ${seconds(playEnd - launchedAt)} s; the service has ${seconds(service)} s`);
    });
  }

  it('a forced sign-out mid-game queues the end for its user at once, and nothing goes out without the token', async (t) => {
    const { driver } = shell;
    const { pid, launchedAt } = await game.playLocal(shell, api, turnedAway, 1);
    await new Promise((r) => setTimeout(r, 5_000));
    refused = true;
    const refusedAt = Date.now();
    // The token falls due for its refresh (its hour all but over on the page's clock), which the
    // page asks for when its window gets the focus: the service refuses it.
    await setWallClock(HOUR_MS - 120_000);
    await driver.executeScript(`window.dispatchEvent(new Event('focus'))`);
    await onPage(driver, '/login/');
    process.kill(pid, 'SIGTERM');

    refused = false;
    await signInThroughForm(driver, USER.email);
    const end =
      api.requestsTo('POST', '/telemetry/play-sessions/ps-fs1-1/end')[0] ??
      (await game.serviceSees(api, () => batchEvents().find((e) => e.eventType === 'end' && e.sessionId === 'ps-fs1-1'), 'the queued end in a replayed batch'));
    const endAt = end.at ?? Date.parse(end.clientTimestamp);
    assert.ok(endAt >= refusedAt && endAt - refusedAt < 20_000, `the end is the sign-out's time: ${new Date(endAt).toISOString()}`);
    const unsigned = api.requests.filter((r) => r.path.startsWith('/telemetry/') && !r.headers.authorization);
    assert.deepEqual(unsigned.map((r) => `${r.method} ${r.path}`), [], 'every play-time request carried the token');
    const [start] = api.requestsTo('POST', '/telemetry/play-sessions').filter((r) => r.json?.userGameId === turnedAway.entry.userGameId);
    t.diagnostic(
      `a forced sign-out mid-game: played ${seconds(endAt - launchedAt)} s until the sign-out; the service has ` +
        `${seconds(endAt - start.at)} s (${end.at ? 'its end sent with the token' : 'its end queued, then replayed'}); ` +
        `requests without the token: ${unsigned.length}`,
    );
  });
});
