// Games on the real program: a library entry of the test's own, signed in and opened from its
// card, the page's monotonic clock moved on past the watch's grace period, and the processes a
// game left behind. Every pid a test records with `startedPids` is ended by it.
import { chmod, copyFile, mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import { join } from 'node:path';

import { confirmLaunch } from './native-dialog.mjs';
import { invokeShell as invoke } from './shell-program.mjs';
import { libraryEntry } from './library-entry.mjs';
import { alive, eventually, shownElement } from './real-wait.mjs';

export { libraryEntry };

export { alive, shownElement };

/** The play-session watch waits this long after a launch before it ends a session. */
export const GRACE_MS = 120_000;

/** The pids a suite's games started; `endStartedGames` kills those still running. */
export const startedPids = [];
export function endStartedGames() {
  for (const pid of startedPids.splice(0)) if (alive(pid)) process.kill(pid, 'SIGKILL');
}

/** The end of a suite of games: the games it started, its program, its service and its HOME. */
export async function endGameSuite({ shell, api, home }) {
  endStartedGames();
  await shell?.stop();
  await api?.stop();
  if (home) await rm(home, { recursive: true, force: true });
}

/** The pid a game script wrote to `marker` (its first line), once it is there. */
export const pidFrom = (marker, what = 'the game to start') =>
  eventually(async () => {
    try {
      const pid = Number((await readFile(marker, 'utf8')).split('\n')[0].trim());
      return pid > 0 ? pid : null;
    } catch {
      return null;
    }
  }, what);

/** A player of a suite's own: the user the fake service signs in, and a refresh token for them. */
export const player = (tag) => ({
  user: { id: `u-e2e-${tag}`, email: 'ana@example.com', displayName: 'Ana Lima', avatarUrl: null, createdAt: '2026-01-01T00:00:00Z' },
  refresh: `refresh-token-e2e-${tag}-0123456789`,
});

/** The service's answers for a library of these entries, each play session `ps-<tag>`. */
export function answerLibrary(api, user, entries) {
  api.answer('GET', '/auth/me', { body: user });
  api.answer('GET', '/games', { body: entries, headers: { 'x-library-total': String(entries.length) } });
  for (const e of entries) {
    api.answer('POST', `/games/${e.userGameId}/record-launch`, { status: 204 });
    api.answer('PATCH', `/library/launch-sources/${e.defaultLaunchSourceId}/executable-path`, { body: {} });
  }
  // The n-th session of a game is ps-<tag>-<n>.
  const opened = new Map();
  api.answer('POST', '/telemetry/play-sessions', (req) => {
    const tag = String(req.json?.userGameId).slice(3);
    opened.set(tag, (opened.get(tag) ?? 0) + 1);
    return { body: { id: `ps-${tag}-${opened.get(tag)}` } };
  });
  for (const e of entries) {
    for (let n = 1; n <= 3; n++) {
      const id = `ps-${e.userGameId.slice(3)}-${n}`;
      api.answer('PATCH', `/telemetry/play-sessions/${id}/heartbeat`, { status: 204 });
      api.answer('POST', `/telemetry/play-sessions/${id}/end`, { body: {} });
    }
  }
}

/**
 * Signed in as the shell keeps it (both tokens in its store), the games page open, the clock
 * skew and the launched-event record installed; answers the card of `title` on screen.
 */
export async function openGamesSignedIn(driver, { token, refresh }) {
  await eventually(async () => (await driver.getCurrentUrl()).includes('/login/'), 'the sign-in page');
  await invoke(driver, 'auth_set_refresh_token', { token: refresh });
  await invoke(driver, 'auth_set_token', { token });
  await driver.get('quillmar-app://localhost/games/');
  // The launcher keeps its frame hidden until its warm-up is done, which on a busy machine can
  // take longer than the usual wait.
  const card = await eventually(() => driver.executeScript(shownElement, '[data-testid="game-card"]'), 'the game card on screen', 60_000);
  await installPageProbes(driver);
  return card;
}

/**
 * In the page: window.__qmSkew(ms) moves its monotonic clock on (the watch's grace is counted on
 * it), and window.__qmLaunched holds the last launched event's detail.
 */
export function installPageProbes(driver) {
  return driver.executeScript(`
    const real = performance.now.bind(performance);
    let skew = 0;
    Object.defineProperty(performance, 'now', { value: () => real() + skew, configurable: true });
    window.__qmSkew = (ms) => { skew += ms; };
    window.addEventListener('quillmar:launched', (e) => { window.__qmLaunched = e.detail; });`);
}

/** The games page afresh, signed in; answers the card of this entry, the page's probes installed. */
export async function cardOf(driver, entry) {
  await driver.get('quillmar-app://localhost/games/');
  const card = await eventually(
    () => driver.executeScript(shownElement, `[data-testid="game-card"][aria-label="${entry.title}"]`),
    `the card of ${entry.title}`,
    60_000,
  );
  await installPageProbes(driver);
  return card;
}

/** Opens the card's details and presses its launch button (Play, or Install via store). */
export async function launchFromDetails(driver, card) {
  await card.click();
  const button = await eventually(() => driver.executeScript(shownElement, '[data-testid="detail-launch"]'), 'the launch button');
  await button.click();
}

/** Closes the dialog on screen as Escape does. */
export const closeDialog = (driver) =>
  driver.executeScript(`window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));`);

/** Waits until `fn` holds, with what the service saw in the error when it does not. */
export const serviceSees = (api, fn, what, timeoutMs = 30_000) =>
  eventually(fn, what, timeoutMs).catch((e) => {
    throw new Error(`${e.message}; the service saw: ${api.requests.map((r) => `${r.method} ${r.path}`).join(', ')}`);
  });

/**
 * A local game in `dir`: its engine (a copy of sleep, so that its path is its own) writes its pid
 * to `marker` and plays for ten minutes. `how` its launcher starts it: "exec" (the launcher
 * becomes the engine), or "setsid" or "doubleFork" (in the background, and the launcher exits).
 */
export async function localGame(dir, tag, title, how) {
  await mkdir(dir, { recursive: true });
  const engine = join(dir, 'engine');
  await copyFile('/bin/sleep', engine);
  await chmod(engine, 0o755);
  const marker = join(dir, 'engine.pid');
  const play = `sh -c 'echo $$ > "$0.new" && mv "$0.new" "$0" && exec "$1" 600' '${marker}' '${engine}'`;
  const body = { exec: `exec ${play}`, setsid: `setsid ${play} &\nexit 0`, doubleFork: `( ${play} & )\nexit 0` }[how];
  const launcher = join(dir, 'launch.sh');
  await writeFile(launcher, `#!/bin/sh\n${body}\n`);
  await chmod(launcher, 0o755);
  return { marker, confirmed: false, entry: libraryEntry(tag, title, { kind: 'LOCAL_FILE', executablePath: launcher }) };
}

/**
 * Launches a localGame from its card (the shell asks before it first runs the program the service
 * named); once its n-th session (`ps-<tag>-<n>`) beats (n null: once its banner shows, for a start
 * that does not reach the service), its engine's pid, the launched pid and when the engine started.
 */
export async function playLocal(shell, api, game, n) {
  const { driver } = shell;
  await rm(game.marker, { force: true });
  await launchFromDetails(driver, await cardOf(driver, game.entry));
  if (!game.confirmed) await confirmLaunch(shell);
  game.confirmed = true;
  const pid = await pidFrom(game.marker);
  startedPids.push(pid);
  const launchedAt = Date.now();
  const { pid: launched } = await eventually(() => driver.executeScript('return window.__qmLaunched || null'), 'the launched event');
  if (n === null) {
    await bannerShown(driver, game.entry.title);
  } else {
    const id = `ps-${game.entry.userGameId.slice(3)}-${n}`;
    await serviceSees(api, () => api.requestsTo('PATCH', `/telemetry/play-sessions/${id}/heartbeat`)[0], `session ${n} of ${game.entry.title}`);
  }
  return { pid, launched, launchedAt };
}

/** Moves the page's monotonic clock on by `ms` (its play session's time with it). */
export async function moveClock(driver, ms) {
  await installPageProbes(driver);
  await driver.executeScript(`window.__qmSkew(${ms})`);
}

/** The play session the page keeps in the shell, with `now`: its time as a page taking it up now has it. */
export async function storedSession(driver) {
  const stored = await invoke(driver, 'offline_get_play_session');
  if (!stored) return null;
  const record = JSON.parse(stored.sessionJson);
  return { ...record, now: record.savedAt + stored.sinceSavedMs };
}

/** The program is killed (-9) and, once `whileDown` is done, started again on the same user data; when it was killed. */
export async function killAndRestart(shell, whileDown = async () => {}) {
  const program = await shell.programPid();
  if (program) {
    process.kill(program, 'SIGKILL');
    await eventually(() => !alive(program), 'the program to end');
  }
  const killedAt = Date.now();
  await whileDown();
  await shell.restart();
  return killedAt;
}

/** Waits until the page shows the banner of a play session of `title`. */
export const bannerShown = (driver, title) =>
  eventually(
    async () => (await driver.executeScript(`return document.querySelector('.play-session-banner strong')?.textContent ?? null`)) === title,
    `the banner of ${title}`,
    60_000,
  );
