// A local game whose program and arguments come from the service: the real program starts it
// only once the user has confirmed that exact command line in the shell's own dialog on this
// device, remembers the answer across restarts, and asks again when the service changes an
// argument. The dialog is answered with the keyboard through xdotool on the program's display.
import assert from 'node:assert/strict';
import { chmod, mkdtemp, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { startFakeApi } from '../lib/fake-api.mjs';
import { LAUNCH_DIALOG as DIALOG, confirmLaunch, nativeDialogs } from '../lib/native-dialog.mjs';
import { e2eApiPort, invokeShell as invoke, startShellProgram } from '../lib/shell-program.mjs';
import { libraryEntry } from '../lib/library-entry.mjs';
import { accessTokenFor, alive, eventually, shownElement } from '../lib/real-wait.mjs';

const USER = { id: 'u-e2e-confirm', email: 'ana@example.com', displayName: 'Ana Lima', avatarUrl: null, createdAt: '2026-01-01T00:00:00Z' };
const DECLINED = 'Launch cancelled: this program was not confirmed on this device.';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let api;
let shell;
let home;
let game;
let runsFile;
const startedPids = [];

// The arguments the service's library gives the game from now on.
let servedArgs = '--level 1';
const serveLibrary = (launchArgs) => {
  servedArgs = launchArgs;
};

/** Each line the game wrote: its pid and its arguments. */
async function runs() {
  const text = await readFile(runsFile, 'utf8').catch(() => '');
  return text
    .split('\n')
    .filter(Boolean)
    .map((line) => {
      const [pid, ...args] = line.split(' ');
      startedPids.push(Number(pid));
      return { pid: Number(pid), args };
    });
}

/**
 * Opens the game's details on the All games tab and presses Play once they show the service's
 * current `launchArgs`. After a restart the tab starts from the offline copy and an open dialog
 * keeps the entry it was opened with, so the tab is opened again until the details are current.
 */
async function pressPlay(launchArgs = '--level 1') {
  const { driver } = shell;
  const current = () =>
    driver.executeScript(
      `return [...document.querySelectorAll('[data-testid="launch-source"] input')].some((i) => i.value === arguments[0])`,
      launchArgs,
    );
  await eventually(async () => {
    await driver.get('quillmar-app://localhost/games/');
    const card = await eventually(() => driver.executeScript(shownElement, '[data-testid="game-card"]'), 'the game card on screen', 40_000).catch(() => null);
    if (!card) return false;
    await card.click();
    return eventually(current, 'the current details', 5_000).catch(() => false);
  }, `the game's details with the arguments ${launchArgs}`, 120_000);
  const play = await eventually(() => driver.executeScript(shownElement, '[data-testid="detail-launch"]'), 'the Play button');
  await driver.executeScript(`window.__qmLaunched = null;
    window.addEventListener('quillmar:launched', (e) => { window.__qmLaunched = e.detail; });`);
  await play.click();
}

async function appLog() {
  return readFile(join(shell.logsDir, 'app.log'), 'utf8').catch(() => '');
}

before(async () => {
  api = await startFakeApi({ port: e2eApiPort, lifetimeMs: 400_000 });
  home = await mkdtemp(join(process.env.QM_TEST_TMP || tmpdir(), 'qm-e2e-confirm-home-'));
  const gameDir = await mkdtemp(join(home, 'game-'));
  game = join(gameDir, 'start.sh');
  runsFile = join(gameDir, 'runs.txt');
  // The game notes its pid and arguments, then waits to be ended by the test.
  await writeFile(game, `#!/bin/sh\necho "$$ $*" >> '${runsFile}'\nexec sleep 60\n`);
  await chmod(game, 0o755);

  api.answer('GET', '/auth/me', { body: USER });
  api.answer('POST', '/games/ug-confirm/record-launch', { status: 204 });
  api.answer('POST', '/telemetry/play-sessions', { body: { id: 'ps-confirm' } });
  api.answer('PATCH', '/telemetry/play-sessions/ps-confirm/heartbeat', { status: 204 });
  api.answer('POST', '/telemetry/play-sessions/ps-confirm/end', { body: {} });
  api.answer('GET', '/games', () => ({
    body: [libraryEntry('confirm', 'Harbour Lights', { kind: 'LOCAL_FILE', executablePath: game, launchArgs: servedArgs })],
    headers: { 'x-library-total': '1' },
  }));

  shell = await startShellProgram({ home: await mkdtemp(join(home, 'user-')) });
  const { driver } = shell;
  await eventually(async () => (await driver.getCurrentUrl()).includes('/login/'), 'the sign-in page');
  await invoke(driver, 'auth_set_refresh_token', { token: 'refresh-token-e2e-confirm-0123' });
  await invoke(driver, 'auth_set_token', { token: accessTokenFor(USER.id) });
});

after(async () => {
  for (const pid of startedPids) if (alive(pid)) process.kill(pid, 'SIGKILL');
  await shell?.stop();
  await api?.stop();
  if (home) await rm(home, { recursive: true, force: true });
});

describe('a local program named by the service', () => {
  it('runs only once the user confirms it in the shell, and then without asking', async () => {
    const dialogs = await nativeDialogs(shell);
    const { driver } = shell;

    // Play: the shell asks, and the game does not run while it does.
    await pressPlay();
    await dialogs.waitFor(DIALOG);
    await sleep(1500);
    assert.deepEqual(await runs(), [], 'the program ran before it was confirmed');

    // Escape declines: nothing runs, the page shows no failure, and the log has the decline of
    // the shell and of the page, no failure.
    await dialogs.press(DIALOG, 'Escape');
    await dialogs.waitGone(DIALOG);
    for (const event of ['local_launch_declined', 'invoke_cancelled', 'launch_cancelled']) {
      await eventually(async () => (await appLog()).includes(`"event":"${event}"`), `${event} in the log`);
    }
    assert.match(await appLog(), new RegExp(`"message":"${DECLINED}"`));
    assert.doesNotMatch(await appLog(), /"event":"(local_spawn_failed|launch_failed)"|"event":"invoke_failed".*"cmd":"launch_game"/);
    await sleep(500);
    assert.equal(await driver.executeScript(shownElement, '[role="dialog"] .dialog__title'), null, 'the page showed a failure');
    assert.deepEqual(await runs(), []);

    // Play again and confirm: the game starts with its arguments, and the page gets its pid.
    await pressPlay();
    await confirmLaunch(shell);
    const [first] = await eventually(async () => ((await runs()).length === 1 ? runs() : null), 'the game to start once confirmed');
    assert.deepEqual(first.args, ['--level', '1']);
    const launched = await eventually(() => driver.executeScript('return window.__qmLaunched'), 'the launched event');
    assert.equal(launched.pid, first.pid);
    process.kill(first.pid, 'SIGKILL');

    // The same command line again: it starts without a question.
    await pressPlay();
    const second = await eventually(async () => (await runs())[1], 'the game to start again');
    assert.deepEqual(second.args, ['--level', '1']);
    assert.deepEqual(await dialogs.shown(DIALOG), [], 'asked again for a confirmed program');
    process.kill(second.pid, 'SIGKILL');

    // What was confirmed is kept in a sealed file of the device: the path is not readable there.
    const secrets = join(shell.dirs.XDG_DATA_HOME, 'Quillmar', 'secrets');
    assert.ok((await readdir(secrets)).includes('local_launches_v1.bin'));
    const sealed = await readFile(join(secrets, 'local_launches_v1.bin'));
    assert.equal(sealed.includes(Buffer.from('start.sh')), false, 'the confirmed program is readable in the file');
  });

  it('asks again after a restart when the service changed an argument, not when it changed it back', async () => {
    serveLibrary('--level 2');
    await shell.restart();
    const dialogs = await nativeDialogs(shell);
    const before = (await runs()).length;
    const declined = async () => (await appLog()).split(DECLINED).length - 1;
    const declinedBefore = await declined();

    await pressPlay('--level 2');
    await dialogs.waitFor(DIALOG);
    await dialogs.press(DIALOG, 'Return'); // the default answer is Cancel
    await dialogs.waitGone(DIALOG);
    await eventually(async () => (await declined()) > declinedBefore, 'the declined launch in the log');
    await sleep(500);
    assert.equal((await runs()).length, before, 'the changed command line ran without a confirmation');

    serveLibrary('--level 1');
    await shell.restart();
    await pressPlay();
    const again = await eventually(async () => (await runs())[before], 'the confirmed game to start after the restart');
    assert.deepEqual(again.args, ['--level', '1']);
    assert.deepEqual(await dialogs.shown(DIALOG), []);
  });
});
