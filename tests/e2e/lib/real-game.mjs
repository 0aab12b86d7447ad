// Games on the real program: a library entry of the test's own, signed in and opened from its
// card, the page's monotonic clock moved on past the watch's grace period, and the processes a
// game left behind. Every pid a test records with `startedPids` is ended by it.
import { readFile } from 'node:fs/promises';

import { invokeShell as invoke } from './shell-program.mjs';
export { libraryEntry } from './library-entry.mjs';
import { alive, eventually, shownElement } from './real-wait.mjs';

export { alive, shownElement };

/** The play-session watch waits this long after a launch before it ends a session. */
export const GRACE_MS = 120_000;

/** The pids a suite's games started; `endStartedGames` kills those still running. */
export const startedPids = [];
export function endStartedGames() {
  for (const pid of startedPids.splice(0)) if (alive(pid)) process.kill(pid, 'SIGKILL');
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
