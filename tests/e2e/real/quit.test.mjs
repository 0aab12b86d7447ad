// Quitting the real program while a game runs: the tray's "Quit Quillmar" (picked from the icon's
// menu on a panel's tray of the test's own) and a logout's SIGTERM end the game's play session at
// the fake service; with the service down the session's end waits in the queue on disk for the
// next start; and a page that never answers still lets the program end within the shell's bound.
// Each quit reports how long the service's session lasted beside the time the game ran until
// the quit.
import assert from 'node:assert/strict';
import { chmod, mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { startFakeApi } from '../lib/fake-api.mjs';
import { confirmLaunch } from '../lib/native-dialog.mjs';
import * as game from '../lib/real-game.mjs';
import { accessTokenFor, eventually } from '../lib/real-wait.mjs';
import { e2eApiPort, invokeShell as invoke, startShellProgram } from '../lib/shell-program.mjs';

const USER = { id: 'u-e2e-quit', email: 'ana@example.com', displayName: 'Ana Lima', avatarUrl: null, createdAt: '2026-01-01T00:00:00Z' };
const REFRESH = 'refresh-token-e2e-quit-0123456789';
// The page's quit steps take 5 s at most, the shell waits 7 s for them, and the end of the run
// up to 5 s more for the calls still being written.
const QUIT_WITHIN_MS = 25_000;

let api;
let shell;
let home;
let entry;
let startedFile;
let confirmed = false;

const endOf = (id) => api.requestsTo('POST', `/telemetry/play-sessions/${id}/end`)[0];
const startOf = (n) => api.requestsTo('POST', '/telemetry/play-sessions')[n - 1];
const seconds = (ms) => Math.round(ms / 100) / 10;

/** Launches the game from its card and waits until the service has its n-th session running. */
async function playing(n) {
  const { driver } = shell;
  await rm(startedFile, { force: true });
  await game.launchFromDetails(driver, await game.cardOf(driver, entry));
  // The service names the program, so the shell asks before it first runs it on this device.
  if (!confirmed) await confirmLaunch(shell);
  confirmed = true;
  const pid = await game.pidFrom(startedFile);
  game.startedPids.push(pid);
  const launchedAt = Date.now();
  await game.serviceSees(api, () => api.requestsTo('PATCH', `/telemetry/play-sessions/ps-qk1-${n}/heartbeat`)[0], `session ${n} running`);
  return { pid, launchedAt };
}

/** Waits for the program to end by itself after a quit; how long that took. */
async function programEnds(pid, since) {
  await eventually(() => !game.alive(pid), 'the program to end', QUIT_WITHIN_MS);
  return Date.now() - since;
}

before(async () => {
  api = await startFakeApi({ port: e2eApiPort, lifetimeMs: 900_000 });
  home = await mkdtemp(join(process.env.QM_TEST_TMP || tmpdir(), 'qm-e2e-quit-home-'));
  // The game notes its pid and plays until it is ended (the quits leave it running).
  await mkdir(join(home, 'games'), { recursive: true });
  startedFile = join(home, 'games', 'started.txt');
  const program = join(home, 'games', 'keep.sh');
  await writeFile(program, `#!/bin/sh\necho "$$" > '${startedFile}'\nexec sleep 600\n`);
  await chmod(program, 0o755);
  entry = game.libraryEntry('qk1', 'Quitting Keep', { kind: 'LOCAL_FILE', executablePath: program });

  // The third session's end never reaches the service, and neither does a replay of the queue.
  api.answer('POST', '/telemetry/play-sessions/ps-qk1-3/end', { status: 503, body: { message: 'down' } });
  api.answer('POST', '/telemetry/play-sessions/batch', { status: 503, body: { message: 'down' } });
  game.answerLibrary(api, USER, [entry]);
  shell = await startShellProgram({ home, trayItem: 'Quit Quillmar' });
  await game.openGamesSignedIn(shell.driver, { token: accessTokenFor(USER.id), refresh: REFRESH });
});

after(() => game.endGameSuite({ shell, api, home }));

describe('quitting the real program while a game runs', () => {
  it("the tray's Quit, with the window hidden to the tray, ends the session at the service", async (t) => {
    const { launchedAt } = await playing(1);
    await invoke(shell.driver, 'plugin:window|hide', {});
    const program = await shell.programPid();
    assert.ok(program, 'the program runs');
    await new Promise((r) => setTimeout(r, 5_000));
    const quitAt = Date.now();
    await shell.pickTrayItem();
    const end = await game.serviceSees(api, () => endOf('ps-qk1-1'), 'the end of the session', QUIT_WITHIN_MS);
    const took = await programEnds(program, quitAt);
    t.diagnostic(
      `tray Quit: played ${seconds(quitAt - launchedAt)} s until the quit; the service has ` +
        `${seconds(end.at - startOf(1).at)} s; the program ended ${seconds(took)} s after the quit`,
    );
  });

  it("a logout's SIGTERM ends the session at the service, as the tray's Quit does", async (t) => {
    game.endStartedGames();
    await shell.restart();
    const { launchedAt } = await playing(2);
    const program = await shell.programPid();
    await new Promise((r) => setTimeout(r, 5_000));
    const quitAt = Date.now();
    process.kill(program, 'SIGTERM');
    const end = await game.serviceSees(api, () => endOf('ps-qk1-2'), 'the end of the session', QUIT_WITHIN_MS);
    const took = await programEnds(program, quitAt);
    t.diagnostic(
      `SIGTERM: played ${seconds(quitAt - launchedAt)} s until the quit; the service has ` +
        `${seconds(end.at - startOf(2).at)} s; the program ended ${seconds(took)} s after the signal`,
    );
  });

  it('with the service down, the end the page queued before the quit is on disk at the next start', async () => {
    game.endStartedGames();
    await shell.restart();
    await playing(3);
    const program = await shell.programPid();
    await shell.pickTrayItem();
    await game.serviceSees(api, () => endOf('ps-qk1-3'), 'the attempt to end the session', QUIT_WITHIN_MS);
    await programEnds(program, Date.now());

    await shell.restart();
    await invoke(shell.driver, 'offline_switch_user', { userId: USER.id });
    const rows = await invoke(shell.driver, 'offline_get_pending_telemetry', { limit: -1 });
    const ends = rows.filter((r) => r.eventType === 'end').map((r) => JSON.parse(r.payloadJson));
    assert.deepEqual(
      ends.map((p) => [p.sessionId, p.userGameId]),
      [['ps-qk1-3', entry.userGameId]],
      `the queue holds: ${JSON.stringify(rows)}`,
    );
  });

  it("a page that never answers still lets the tray's Quit end the program", async (t) => {
    game.endStartedGames();
    await shell.restart();
    await shell.driver.get('quillmar-app://localhost/games/');
    const program = await shell.programPid();
    // The page's one thread is kept busy for good: no event or timer of its runs again.
    await shell.driver.executeScript('setTimeout(() => { for (;;) {} }, 100); return 1;');
    await new Promise((r) => setTimeout(r, 1_000));
    const quitAt = Date.now();
    await shell.pickTrayItem();
    const took = await programEnds(program, quitAt);
    t.diagnostic(`a page that never answers: the program ended ${seconds(took)} s after the tray's Quit`);
  });
});
