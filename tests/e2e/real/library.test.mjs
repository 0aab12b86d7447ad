// A local game launched from its card on the real program: the shell starts it, sees it
// running, and the play session ends at the fake service once it has exited. The game is a small
// script made by the test in the temporary HOME; every process it starts is ended by its pid.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmod, copyFile, mkdtemp, readFile, readlink, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { startFakeApi } from '../lib/fake-api.mjs';
import { e2eApiPort, invokeShell as invoke, startShellProgram } from '../lib/shell-program.mjs';
import { confirmLaunch } from '../lib/native-dialog.mjs';
import { accessTokenFor, eventually } from '../lib/real-wait.mjs';
import {
  GRACE_MS,
  alive,
  endGameSuite,
  launchFromDetails,
  libraryEntry,
  openGamesSignedIn,
  pidFrom,
  serviceSees,
  startedPids,
} from '../lib/real-game.mjs';

const USER = { id: 'u-e2e-2', email: 'ana@example.com', displayName: 'Ana Lima', avatarUrl: null, createdAt: '2026-01-01T00:00:00Z' };
const REFRESH = 'refresh-token-e2e-0123456789';

const accessToken = () => accessTokenFor(USER.id);

let api;
let shell;
let home;

before(async () => {
  // Two programs are started one after the other: the service outlives both.
  api = await startFakeApi({ port: e2eApiPort, lifetimeMs: 400_000 });
  home = await mkdtemp(join(process.env.QM_TEST_TMP || tmpdir(), 'qm-e2e-library-home-'));
});

after(() => endGameSuite({ shell, api, home }));

/** The shell's form of a host path, as its play-session check reports it. */
const normalised = (path) => path.toLowerCase().replace(/\//g, '\\');

/** The parent of a game the shell started: the keeper of its launch group, which the check walks. */
async function keeperOf(pid) {
  const stat = await readFile(`/proc/${pid}/stat`, 'utf8');
  const keeper = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
  assert.equal(basename(await readlink(`/proc/${keeper}/exe`)), 'quillmar-launch-keeper');
  return keeper;
}

/**
 * Makes a game (a script of `scriptBody(marker, engine)` beside `engine`, a copy of sleep) in a
 * folder of its own, signs in, launches it from its card and waits until it runs. The page's
 * clock can then be moved on with window.__qmSkew(ms).
 */
async function launchLocalGame({ tag, title, scriptBody }) {
  const gameDir = await mkdtemp(join(home, `game-${tag}-`));
  const game = join(gameDir, 'start.sh');
  const engine = join(gameDir, `${tag}-engine`);
  const marker = join(gameDir, 'started.txt');
  await copyFile('/bin/sleep', engine);
  await chmod(engine, 0o755);
  await writeFile(game, scriptBody(marker, engine));
  await chmod(game, 0o755);
  const entry = libraryEntry(tag, title, { kind: 'LOCAL_FILE', executablePath: game });
  const sessionId = `ps-${tag}`;
  const token = accessToken();
  api.reset();
  api.answer('GET', '/auth/me', { body: USER });
  api.answer('GET', '/games', { body: [entry], headers: { 'x-library-total': '1' } });
  api.answer('POST', `/games/${entry.userGameId}/record-launch`, { status: 204 });
  api.answer('POST', '/telemetry/play-sessions', { body: { id: sessionId } });
  api.answer('PATCH', `/telemetry/play-sessions/${sessionId}/heartbeat`, { status: 204 });
  api.answer('POST', `/telemetry/play-sessions/${sessionId}/end`, { body: {} });

  await shell?.stop();
  shell = await startShellProgram({ home: await mkdtemp(join(home, `user-${tag}-`)) });
  const { driver } = shell;
  const card = await openGamesSignedIn(driver, { token, refresh: REFRESH });
  assert.equal(await driver.executeScript('return arguments[0].getAttribute("aria-label")', card), entry.title);
  await launchFromDetails(driver, card);
  // The service named the program, so the shell asks the user before it first runs it here.
  await confirmLaunch(shell);

  const gamePid = await pidFrom(marker);
  startedPids.push(gamePid);
  const launched = await eventually(() => driver.executeScript('return window.__qmLaunched || null'), 'the launched event');
  assert.equal(launched.pid, gamePid, 'the shell answered the pid of the started game');
  assert.equal(launched.source, 'LOCAL');
  assert.equal(launched.watchExePath, game);
  await eventually(() => api.requestsTo('PATCH', `/telemetry/play-sessions/${sessionId}/heartbeat`).length > 0, 'the first heartbeat');
  const [start] = api.requestsTo('POST', '/telemetry/play-sessions').slice(-1);
  assert.deepEqual(start.json, { userGameId: entry.userGameId, source: 'LOCAL' });
  return { driver, game, engine, gamePid, sessionId };
}

/** Waits, once the game has gone, until the session ends at the fake service. */
async function sessionEndsAfterExit({ driver, game, gamePid, sessionId }, known) {
  await eventually(() => !alive(gamePid), 'the game to exit', 20_000);
  // Its path stays in the shell's snapshot until the next full refresh (at most 2.5 s on).
  await eventually(
    async () => !(await invoke(driver, 'check_local_play_session', { rootPid: gamePid, watchPath: game, ...known })).running,
    'the shell to see the game gone',
    10_000,
  );
  await driver.executeScript(`window.__qmSkew(${GRACE_MS})`);
  await serviceSees(api, () => api.requestsTo('POST', `/telemetry/play-sessions/${sessionId}/end`).length > 0, 'the end of the session');
}

describe('launching a local game on the real program', () => {
  it('starts the game from its card, sees it running, and ends the session once it exits', async () => {
    // The game: a script that records its pid, then becomes a program of its own folder that
    // runs for a while. The shell counts a game as running while any process runs from one of
    // its executables, so the game must not run from a program every machine runs (such as sh).
    const run = await launchLocalGame({
      tag: 'local-1',
      title: 'Star Drifter',
      scriptBody: (marker, engine) => `#!/bin/sh\necho "$$" > '${marker}'\nexec '${engine}' 8\n`,
    });
    const { driver, engine, gamePid, sessionId } = run;

    // The shell sees the game running, from its own executable.
    const seen = await invoke(driver, 'check_local_play_session', { rootPid: gamePid, watchPath: null, knownExePaths: [], knownPids: [] });
    assert.equal(seen.running, true);
    // The game, and the keeper of its launch group, which names no executable.
    assert.deepEqual(seen.treePids, [gamePid, await keeperOf(gamePid)]);
    assert.deepEqual(seen.treeExePaths, [normalised(engine)]);
    assert.equal(await invoke(driver, 'is_process_running', { pid: gamePid }), true);
    assert.equal(api.requestsTo('POST', `/telemetry/play-sessions/${sessionId}/end`).length, 0, 'the session stays open while the game runs');

    // The game exits by itself; the shell reaps it and no longer sees it.
    await sessionEndsAfterExit(run, { knownExePaths: seen.treeExePaths, knownPids: [gamePid] });
    const log = await readFile(join(shell.logsDir, 'app.log'), 'utf8').catch(() => '');
    assert.ok(log.includes('"cmd":"check_local_play_session"'), 'the page polled the shell while the game ran');
  });

  it('ends the session of a game that a script runs, though other programs run that shell', async () => {
    // Something else on the machine runs the same shell as the game's script, for the whole test.
    const bystander = spawn('/bin/sh', ['-c', 'read line'], { stdio: ['pipe', 'ignore', 'ignore'] });
    startedPids.push(bystander.pid);
    // The script stays the engine's parent while it runs, and exits after it.
    const run = await launchLocalGame({
      tag: 'local-2',
      title: 'Lantern Keep',
      scriptBody: (marker, engine) => `#!/bin/sh\necho "$$" > '${marker}'\n'${engine}' 6\necho done >> '${marker}.log'\n`,
    });
    const { driver, engine, gamePid, sessionId } = run;

    // The script and its engine make the tree; only the engine is the game's executable.
    const seen = await eventually(async () => {
      const s = await invoke(driver, 'check_local_play_session', { rootPid: gamePid, watchPath: null, knownExePaths: [], knownPids: [] });
      return s.treePids.length === 3 ? s : null;
    }, 'the engine below the script');
    assert.equal(seen.running, true);
    assert.deepEqual(seen.treePids.slice(0, 2), [gamePid, await keeperOf(gamePid)]);
    assert.deepEqual(seen.treeExePaths, [normalised(engine)]);
    assert.equal(api.requestsTo('POST', `/telemetry/play-sessions/${sessionId}/end`).length, 0, 'the session stays open while the game runs');

    await sessionEndsAfterExit(run, { knownExePaths: seen.treeExePaths, knownPids: seen.treePids });
    assert.ok(alive(bystander.pid), 'the other shell still runs');
    bystander.kill('SIGKILL');
  });
});
