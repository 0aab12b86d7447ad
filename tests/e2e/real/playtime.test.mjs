// Play time on the real program, against a fake service that records every play-session request,
// with a Wine prefix of the test's own (c: on its drive_c, z: on "/", as a stock prefix maps it)
// and a stand-in Steam client: the handler of steam: links, which starts the game a link names.
// Each session test reports the time the service ends up with (start to end as the service
// received them) beside the game's real play time (its process's life, seen from the test);
// the page's monotonic clock is moved past the watch's 120 s grace once a game has exited.
import assert from 'node:assert/strict';
import { chmod, copyFile, mkdir, mkdtemp, readFile, rm, symlink, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { startFakeApi } from '../lib/fake-api.mjs';
import {
  GRACE_MS,
  alive,
  answerLibrary,
  cardOf,
  closeDialog,
  endGameSuite,
  launchFromDetails,
  libraryEntry,
  openGamesSignedIn,
  pidFrom,
  serviceSees,
  shownElement,
  startedPids,
} from '../lib/real-game.mjs';
import { confirmLaunch } from '../lib/native-dialog.mjs';
import { e2eApiPort, invokeShell as invoke, startShellProgram } from '../lib/shell-program.mjs';
import { accessTokenFor, eventually, onPage, signInThroughForm } from '../lib/real-wait.mjs';

const USER = { id: 'u-e2e-play', email: 'ana@example.com', displayName: 'Ana Lima', avatarUrl: null, createdAt: '2026-01-01T00:00:00Z' };
const REFRESH = 'refresh-token-e2e-play-0123456789';
const PLAY_S = 15;
// A watched path never seen running ends its session after this long.
const NEVER_SEEN_LIMIT_MS = 30 * 60_000;

const toWindows = (hostPath, drive) => `${drive}:${hostPath.replace(/\//g, '\\')}`;
const vdfText = (text) => text.replace(/\\/g, '\\\\');

let api;
let shell;
let home;
let prefix;
const steamGames = {};
let steamLinks;

/**
 * A Steam game whose install folder holds `exe`, a copy of sleep; the stand-in runs `runs` for it
 * (the game itself, or a program of another path such as an update screen).
 */
async function steamGame(appId, exe, runs = exe) {
  for (const file of new Set([exe, runs])) {
    await mkdir(join(file, '..'), { recursive: true });
    await copyFile('/bin/sleep', file);
    await chmod(file, 0o755);
  }
  steamGames[appId] = { exe, runs, marker: join(home, `steam-${appId}.pid`) };
}

// The prefix: Steam in C:\Program Files (x86)\Steam, its second library outside drive_c (so on
// z: only), a game installed in drive_c itself, and one in a folder of drive_c that links to
// another disk. One game of the second library never runs: Steam shows its update screen instead.
async function makePrefix() {
  prefix = join(home, 'prefix');
  await mkdir(join(prefix, 'dosdevices'), { recursive: true });
  await mkdir(join(prefix, 'drive_c'), { recursive: true });
  await symlink('../drive_c', join(prefix, 'dosdevices', 'c:'));
  await symlink('/', join(prefix, 'dosdevices', 'z:'));
  await writeFile(
    join(prefix, 'user.reg'),
    'WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=win64\n\n' +
      '[Software\\\\Valve\\\\Steam] 1\n"SteamPath"="c:/program files (x86)/steam/"\n',
  );
  const steam = join(prefix, 'drive_c', 'Program Files (x86)', 'Steam');
  const library = join(home, 'SteamLibrary');
  await mkdir(join(steam, 'steamapps'), { recursive: true });
  await mkdir(join(library, 'steamapps'), { recursive: true });
  await writeFile(
    join(steam, 'steamapps', 'libraryfolders.vdf'),
    `"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"${vdfText('C:\\Program Files (x86)\\Steam')}"\n\t}\n` +
      `\t"1"\n\t{\n\t\t"path"\t\t"${vdfText(toWindows(library, 'Z'))}"\n\t}\n}\n`,
  );
  const manifest = (folder, appId, dir) =>
    writeFile(join(folder, 'steamapps', `appmanifest_${appId}.acf`), `"AppState"\n{\n\t"appid"\t\t"${appId}"\n\t"installdir"\t\t"${dir}"\n}\n`);
  await manifest(library, 4000, 'Drifter');
  await steamGame(4000, join(library, 'steamapps', 'common', 'Drifter', 'Drifter.exe'));
  await manifest(library, 4300, 'Flats');
  await steamGame(4300, join(library, 'steamapps', 'common', 'Flats', 'Flats.exe'), join(home, 'steam', 'update-screen'));
  await steamGame(4100, join(prefix, 'drive_c', 'Games', 'Pines', 'Pines.exe'));
  await mkdir(join(home, 'disks', 'games'), { recursive: true });
  await symlink(join(home, 'disks', 'games'), join(prefix, 'drive_c', 'Linked'));
  await steamGame(4200, join(prefix, 'drive_c', 'Linked', 'Ridge', 'Ridge.exe'));
}

// The stand-in Steam client: xdg-open (with no desktop detected) runs the steam: handler named in
// mimeapps.list; it notes the link and starts the game of a rungameid link for PLAY_S seconds.
async function installSteamHandler() {
  steamLinks = join(home, 'steam-links.txt');
  const script = join(home, 'fake-steam');
  const cases = Object.entries(steamGames)
    .map(([id, g]) => `  steam://rungameid/${id}) echo "$$" > '${g.marker}'; exec '${g.runs}' ${PLAY_S} ;;`)
    .join('\n');
  await writeFile(script, `#!/bin/sh\necho "$1" >> '${steamLinks}'\ncase "$1" in\n${cases}\nesac\n`);
  await chmod(script, 0o755);
  const apps = join(home, '.local', 'share', 'applications');
  await mkdir(apps, { recursive: true });
  await writeFile(join(apps, 'fake-steam.desktop'), `[Desktop Entry]\nType=Application\nName=Steam\nExec=${script} %u\nMimeType=x-scheme-handler/steam;\n`);
  await mkdir(join(home, '.config'), { recursive: true });
  await writeFile(join(home, '.config', 'mimeapps.list'), '[Default Applications]\nx-scheme-handler/steam=fake-steam.desktop\n');
}

const readLinks = async () => (await readFile(steamLinks, 'utf8').catch(() => '')).split('\n').filter(Boolean);

const ENTRIES = {
  zDrive: libraryEntry('z1', 'Star Drifter', { kind: 'STEAM' }, { steamAppId: 4000 }),
  stored: libraryEntry('c1', 'Hollow Pines', { kind: 'STEAM', executablePath: 'C:\\Games\\Pines\\Pines.exe' }, { steamAppId: 4100 }),
  linked: libraryEntry('l1', 'Ridge Line', { kind: 'STEAM', executablePath: 'C:\\Linked\\Ridge\\Ridge.exe' }, { steamAppId: 4200 }),
  neverSeen: libraryEntry('f1', 'Salt Flats', { kind: 'STEAM' }, { steamAppId: 4300 }),
  missing: null, // filled in before(): a local game whose file is not there
  signOut: null, // a local game that runs across a sign-out
};

const starts = (entry) => api.requestsTo('POST', '/telemetry/play-sessions').filter((r) => r.json?.userGameId === entry.userGameId);
const endOf = (id) => api.requestsTo('POST', `/telemetry/play-sessions/${id}/end`)[0];
const seconds = (ms) => Math.round(ms / 100) / 10;

/** Launches a Steam game from its card; what the stand-in started (its pid, and when) and the launched event. */
async function launchSteamGame(entry, appId) {
  const { driver } = shell;
  await rm(steamLinks, { force: true });
  await launchFromDetails(driver, await cardOf(driver, entry));
  const links = await eventually(async () => ((await readLinks()).length ? readLinks() : null), 'a link for Steam');
  assert.deepEqual(links, [`steam://rungameid/${appId}`], 'Steam was asked to run the game, not to install it');
  const pid = await pidFrom(steamGames[appId].marker);
  startedPids.push(pid);
  const playStart = Date.now();
  const launched = await eventually(() => driver.executeScript('return window.__qmLaunched || null'), 'the launched event');
  assert.equal(launched.source, 'STEAM');
  assert.equal(launched.pid, null);
  return { pid, playStart, launched };
}

/** Launches a Steam game from its card and follows it until the service has its session's end. */
async function playSteamGame(t, entry, appId) {
  const { driver } = shell;
  const { pid, playStart, launched } = await launchSteamGame(entry, appId);
  // While it runs the shell sees the watched path running.
  await eventually(() => invoke(driver, 'is_executable_path_running', { path: launched.watchExePath }), 'the game seen running');

  await eventually(() => !alive(pid), 'the game to exit', (PLAY_S + 15) * 1000);
  const playEnd = Date.now();
  await driver.executeScript(`window.__qmSkew(${GRACE_MS})`);
  const id = `ps-${entry.userGameId.slice(3)}-1`;
  const end = await serviceSees(api, () => endOf(id), 'the end of the session', 40_000);
  const [start] = starts(entry);
  t.diagnostic(`${entry.title}: played ${seconds(playEnd - playStart)} s; the service has ${seconds(end.at - start.at)} s`);
  return launched;
}

before(async () => {
  api = await startFakeApi({ port: e2eApiPort, lifetimeMs: 900_000 });
  home = await mkdtemp(join(process.env.QM_TEST_TMP || tmpdir(), 'qm-e2e-playtime-home-'));
  await makePrefix();
  await installSteamHandler();
  ENTRIES.missing = libraryEntry('m1', 'Salt Roads', { kind: 'LOCAL_FILE', executablePath: join(home, 'games', 'missing', 'roads.exe') });

  const gameDir = join(home, 'games', 'keep');
  await mkdir(gameDir, { recursive: true });
  const engine = join(gameDir, 'keep-engine');
  await copyFile('/bin/sleep', engine);
  await chmod(engine, 0o755);
  const game = join(gameDir, 'start.sh');
  await writeFile(game, `#!/bin/sh\necho "$$" > '${join(gameDir, 'started.txt')}'\nexec '${engine}' 600\n`);
  await chmod(game, 0o755);
  ENTRIES.signOut = libraryEntry('so1', 'Lantern Keep', { kind: 'LOCAL_FILE', executablePath: game });

  const token = accessTokenFor(USER.id);
  answerLibrary(api, USER, Object.values(ENTRIES));
  api.answer('POST', '/auth/login', { body: { accessToken: token, refreshToken: REFRESH, user: USER } });
  shell = await startShellProgram({ home, env: { WINEPREFIX: prefix } });
  await openGamesSignedIn(shell.driver, { token, refresh: REFRESH });
});

after(() => endGameSuite({ shell, api, home }));

describe('play time on the real program', () => {
  it('a failed launch shows the shell\'s own text in its hint', async () => {
    const { driver } = shell;
    await launchFromDetails(driver, await cardOf(driver, ENTRIES.missing));
    const text = await eventually(
      () => driver.executeScript(`const d = document.querySelector('[role="dialog"] .dialog__title'); return d ? d.textContent : null;`),
      'the failure dialog',
    );
    const path = ENTRIES.missing.launchSources[0].executablePath;
    assert.equal(text, `Executable not found: ${path} Check the .exe path and working directory in game details.`);
  });

  it('a Steam game in a library on z: is watched by its path there and its session ends when it exits', async (t) => {
    const launched = await playSteamGame(t, ENTRIES.zDrive, 4000);
    assert.equal(launched.watchExePath, toWindows(steamGames[4000].exe, 'Z'));
  });

  it('a game of the prefix launched by its stored C: path is watched by it and keeps it at the service', async (t) => {
    const launched = await playSteamGame(t, ENTRIES.stored, 4100);
    assert.equal(launched.watchExePath, 'C:\\Games\\Pines\\Pines.exe');
    const cleared = api.requestsTo('PATCH', `/library/launch-sources/${ENTRIES.stored.defaultLaunchSourceId}/executable-path`);
    assert.deepEqual(cleared, [], 'the stored path was left as it was');
  });

  it('a game whose stored path goes through a linked folder is seen running by that path', async (t) => {
    const launched = await playSteamGame(t, ENTRIES.linked, 4200);
    assert.equal(launched.watchExePath, 'C:\\Linked\\Ridge\\Ridge.exe');
  });

  it('a watched path never seen running ends its session at the launch after 30 minutes, and says so', async (t) => {
    const { driver } = shell;
    const entry = ENTRIES.neverSeen;
    await launchSteamGame(entry, 4300);
    await serviceSees(api, () => api.requestsTo('PATCH', '/telemetry/play-sessions/ps-f1-1/heartbeat')[0], 'the session started');
    await driver.executeScript(`window.__qmSkew(${NEVER_SEEN_LIMIT_MS})`);
    const notice = await eventually(() => driver.executeScript(`return document.querySelector('.play-session-notice span')?.textContent ?? null`), 'the notice');
    assert.equal(notice, `Play time tracking stopped: ${entry.title} was not seen running.`);
    assert.equal(endOf('ps-f1-1'), undefined, 'an end that is not now goes through the queue, with its time');
    const rows = await invoke(driver, 'offline_get_pending_telemetry', { limit: 50 });
    const [end] = rows.filter((r) => r.eventType === 'end').map((r) => JSON.parse(r.payloadJson)).filter((p) => p.sessionId === 'ps-f1-1');
    assert.ok(end, `the end is queued: ${JSON.stringify(rows)}`);
    const [start] = starts(entry);
    const endAt = Date.parse(end.clientTimestamp);
    assert.ok(Math.abs(endAt - start.at) <= 3_000, `the end ${end.clientTimestamp} is the launch, ${new Date(start.at).toISOString()}`);
    t.diagnostic(`${entry.title}, never seen running: played 0 s; the service has ${seconds(endAt - start.at)} s (its end queued at the launch)`);
  });

  it('a sign-out ends the session of a running game, and signing in again tracks it in a new one', async (t) => {
    const { driver } = shell;
    const entry = ENTRIES.signOut;
    await launchFromDetails(driver, await cardOf(driver, entry));
    // The service named the program, so the shell asks before it first runs it here.
    await confirmLaunch(shell);
    const pid = await pidFrom(join(home, 'games', 'keep', 'started.txt'));
    startedPids.push(pid);
    const playStart = Date.now();
    await serviceSees(api, () => api.requestsTo('PATCH', '/telemetry/play-sessions/ps-so1-1/heartbeat')[0], 'the first session');
    await new Promise((r) => setTimeout(r, 10_000));

    await closeDialog(driver);
    const logout = await eventually(() => driver.executeScript(shownElement, 'button[aria-label="Logout"]'), 'the sign-out button');
    await logout.click();
    await onPage(driver, '/login/');
    const end1 = await serviceSees(api, () => endOf('ps-so1-1'), 'the end of the first session');
    assert.equal(api.requestsTo('POST', '/auth/login').length, 0, 'ended before anyone signed in again');

    await new Promise((r) => setTimeout(r, 5_000));
    await signInThroughForm(driver, USER.email);
    await serviceSees(api, () => starts(entry).length === 2, 'a new session for the running game', 60_000);
    assert.ok(starts(entry)[1].at > end1.at);
    await new Promise((r) => setTimeout(r, 10_000));

    process.kill(pid, 'SIGTERM');
    await eventually(() => !alive(pid), 'the game to exit');
    const playEnd = Date.now();
    const end2 = await serviceSees(api, () => endOf('ps-so1-2'), 'the end of the second session', 40_000);
    const [start1, start2] = starts(entry);
    const service = end1.at - start1.at + (end2.at - start2.at);
    t.diagnostic(
      `${entry.title}: played ${seconds(playEnd - playStart)} s; the service has ${seconds(service)} s ` +
        `(${seconds(end1.at - start1.at)} s + ${seconds(end2.at - start2.at)} s; signed out ${seconds(start2.at - end1.at)} s)`,
    );
  });
});
