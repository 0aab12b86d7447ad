// Launching a game in headless Chromium against the fake service, with the recording fake of the
// shell bridge: the launch turns into a play session (start, a heartbeat at once, end once the
// game has gone after the grace period), and without the service the same steps go into the
// shell's telemetry queue. Time runs on the page's fake clock.
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, afterEach, before, beforeEach, describe, it } from 'node:test';

import { launchBrowser, waitFor } from '../lib/browser.mjs';
import { buildUi } from '../lib/build-ui.mjs';
import { startFakeApi } from '../lib/fake-api.mjs';
import { libraryEntry } from '../lib/library-entry.mjs';
import { startPageServer } from '../lib/page-server.mjs';

const POLL_MS = 3000;
const GRACE_MS = 120_000;
const HEARTBEAT_MS = 180_000;
const PID = 4242;
const EXE = 'C:\\Games\\Star Drifter\\drifter.exe';

const USER = { id: 'u-1', email: 'ana@example.com', displayName: 'Ana Lima', avatarUrl: null, createdAt: '2026-01-01T00:00:00Z' };
const GAME = libraryEntry('7', 'Star Drifter', { kind: 'LOCAL_FILE', executablePath: EXE });

function accessToken() {
  const part = (o) => Buffer.from(JSON.stringify(o)).toString('base64url');
  return `${part({ alg: 'HS256' })}.${part({ exp: Math.floor(Date.now() / 1000) + 7200, sub: USER.id })}.sig`;
}

const running = (yes) => ({ value: { running: yes, treeExePaths: yes ? [EXE.toLowerCase()] : [], treePids: yes ? [PID] : [] } });

/** The bridge of a signed-in shell whose offline store is empty and whose game runs `polls` polls. */
function bridgeAnswers(runningPolls) {
  return {
    auth_get_token: { value: accessToken() },
    auth_get_refresh_token: { value: 'refresh-token-0123456789' },
    offline_switch_user: { value: null },
    offline_get_library: { value: [] },
    offline_set_library: { value: null },
    offline_telemetry_queue_status: { value: { pending: 0, oldestPendingAgeMs: null } },
    offline_get_pending_telemetry: { value: [] },
    offline_enqueue_telemetry: { value: 1 },
    offline_mark_telemetry_synced: { value: null },
    cache_game_artwork: { value: null },
    launch_game: { value: { pid: PID } },
    check_local_play_session: { sequence: [...Array.from({ length: runningPolls }, () => running(true)), running(false)] },
  };
}

let api;
let site;
let outDir;
// The page clock belongs to the browser profile: each test gets a fresh browser, so a clock
// paused by one test never holds up the next.
let browser;

before(async () => {
  api = await startFakeApi();
  outDir = await mkdtemp(join(process.env.QM_TEST_TMP || tmpdir(), 'qm-webui-library-'));
  buildUi(outDir, api.url);
  site = await startPageServer({ root: outDir });
});

after(async () => {
  await site?.stop();
  await api?.stop();
  if (outDir) await rm(outDir, { recursive: true, force: true });
});

beforeEach(async () => {
  browser = await launchBrowser();
  api.reset();
  api.answer('GET', '/auth/me', { body: USER });
  api.answer('GET', '/games', { body: [GAME], headers: { 'x-library-total': '1' } });
  api.answer('POST', `/games/${GAME.userGameId}/record-launch`, { status: 204 });
});

afterEach(async () => {
  await browser?.close();
  browser = null;
});

/**
 * Opens the library in the shell, opens the game's card and presses Play with the page clock
 * paused: from then on time moves only when the test moves it.
 */
async function launchFromCard(runningPolls) {
  const opened = await browser.newPage({ answers: bridgeAnswers(runningPolls) });
  const { page } = opened;
  await page.addInitScript(() => {
    window.addEventListener('quillmar:launched', (e) => (window.__qmLaunched = { ...e.detail, at: Date.now() }));
  });
  await page.goto(site.url + '/games/');
  await page.getByTestId('game-card').filter({ hasText: GAME.title }).click({ timeout: 15_000 });
  const play = page.getByTestId('detail-launch');
  await play.waitFor({ timeout: 10_000 });
  await page.clock.install();
  await page.clock.pauseAt(Date.now() + 1000);
  await play.click();
  const launched = await waitFor(() => page.evaluate(() => window.__qmLaunched), 'the launched event');
  return { ...opened, launched };
}

const pollsOf = (calls) => calls.filter((c) => c.cmd === 'check_local_play_session');

/** Moves the page clock one poll at a time until `done()` holds; answers the polls made. */
async function advanceUntil(page, calls, done, what, maxPolls) {
  for (let i = 0; i < maxPolls; i++) {
    if (await done()) return;
    const before = pollsOf(calls).length;
    await page.clock.runFor(POLL_MS);
    await waitFor(() => pollsOf(calls).length > before || undefined, 'the next poll');
    // Let the poll's answer and what it starts (a request, a queue write) run.
    await new Promise((r) => setTimeout(r, 30));
  }
  if (!(await done())) throw new Error(`no ${what} after ${maxPolls} polls`);
}

describe('play session from a launch', () => {
  it('starts, beats at once, and ends at the first poll after the grace once the game is gone', async () => {
    api.answer('POST', '/telemetry/play-sessions', { body: { id: 'ps-1' } });
    api.answer('PATCH', '/telemetry/play-sessions/ps-1/heartbeat', { status: 204 });
    api.answer('POST', '/telemetry/play-sessions/ps-1/end', { body: {} });
    const { page, calls, launched } = await launchFromCard(2);

    const [launch] = calls.filter((c) => c.cmd === 'launch_game');
    assert.deepEqual(launch.args, { payload: { kind: 'local', executable_path: EXE, working_dir: null, launch_args: null } });
    assert.equal(launched.pid, PID);
    assert.equal(launched.source, 'LOCAL');

    await waitFor(() => api.requestsTo('PATCH', '/telemetry/play-sessions/ps-1/heartbeat').length || undefined, 'the first heartbeat');
    const [start] = api.requestsTo('POST', '/telemetry/play-sessions');
    assert.deepEqual(start.json, { userGameId: GAME.userGameId, source: 'LOCAL' });
    assert.equal(start.headers.authorization?.startsWith('Bearer '), true);
    assert.equal(pollsOf(calls).length, 0, 'the heartbeat went out before any poll');
    await page.getByRole('status').filter({ hasText: 'Play time tracking:' }).waitFor();

    const ended = () => api.requestsTo('POST', '/telemetry/play-sessions/ps-1/end').length > 0;
    await advanceUntil(page, calls, ended, 'end of the session', 50);
    const polls = pollsOf(calls);
    const last = polls[polls.length - 1];
    const previous = polls[polls.length - 2];
    assert.ok(last.at - launched.at >= GRACE_MS, 'not ended inside the grace period');
    assert.ok(previous.at - launched.at < GRACE_MS, 'ended at the first poll after the grace period');
    // The shell was told what it had already found of the game's process tree.
    assert.deepEqual(last.args, { rootPid: PID, watchPath: EXE, knownExePaths: [EXE.toLowerCase()], knownPids: [PID] });
    assert.equal(api.requestsTo('PATCH', '/telemetry/play-sessions/ps-1/heartbeat').length, 1, 'no second heartbeat before 180 s');
    assert.equal(calls.some((c) => c.cmd === 'offline_enqueue_telemetry'), false, 'nothing queued while the service answers');
    await page.getByRole('status').filter({ hasText: 'Play time tracking:' }).waitFor({ state: 'detached' });
    await page.close();
  });

  it('a reload mid-game goes on with the same session: no second start, the banner again, one end', async () => {
    api.answer('POST', '/telemetry/play-sessions', { body: { id: 'ps-1' } });
    api.answer('PATCH', '/telemetry/play-sessions/ps-1/heartbeat', { status: 204 });
    api.answer('POST', '/telemetry/play-sessions/ps-1/end', { body: {} });
    const { page, calls } = await launchFromCard(3);
    const banner = page.getByRole('status').filter({ hasText: 'Play time tracking:' });
    await banner.waitFor();
    await advanceUntil(page, calls, () => pollsOf(calls).length >= 2, 'two polls', 5);

    const beforeReload = calls.length;
    await page.reload();
    // The clock stays paused across the reload: the new page's start-up moves on as it is run.
    await waitFor(async () => {
      await page.clock.runFor(500);
      return (await banner.filter({ hasText: GAME.title }).isVisible()) || undefined;
    }, 'the banner of the same game again', 15_000);
    const after = calls.slice(beforeReload).map((c) => c.cmd);
    assert.ok(after.indexOf('offline_switch_user') < after.indexOf('offline_get_play_session'), 'the stored session is read once the store is the user\'s');
    assert.equal(api.requestsTo('POST', '/telemetry/play-sessions').length, 1, 'no second start');

    const ended = () => api.requestsTo('POST', '/telemetry/play-sessions/ps-1/end').length > 0;
    await advanceUntil(page, calls, ended, 'end of the session', 60);
    assert.equal(api.requestsTo('POST', '/telemetry/play-sessions').length, 1);
    assert.equal(api.requests.filter((r) => r.path.endsWith('/end')).length, 1);
    await banner.waitFor({ state: 'detached' });
    assert.equal(await page.evaluate(() => window.__QUILLMAR__.invoke('offline_get_play_session')), null, 'the ended session is no longer stored');
    await page.close();
  });

  it('queues start, heartbeat and end in the shell when the service cannot be reached', async () => {
    api.answer('POST', '/telemetry/play-sessions', { status: 503, body: { message: 'down' } });
    // The game runs past the first heartbeat (180 s), then exits.
    const runningPolls = Math.ceil(HEARTBEAT_MS / POLL_MS) + 1;
    const { page, calls, launched } = await launchFromCard(runningPolls);
    const queued = () => calls.filter((c) => c.cmd === 'offline_enqueue_telemetry').map((c) => ({ ...c.args, payload: JSON.parse(c.args.payloadJson) }));

    await waitFor(() => queued().length || undefined, 'the queued start');
    await page.getByRole('status').filter({ hasText: 'Play time tracking:' }).waitFor();
    const ended = () => queued().some((q) => q.eventType === 'end');
    await advanceUntil(page, calls, ended, 'queued end', runningPolls + 10);

    const events = queued();
    assert.deepEqual(events.map((e) => e.eventType), ['start', 'heartbeat', 'end']);
    const [start, beat, end] = events.map((e) => e.payload);
    assert.deepEqual(Object.keys(start).sort(), ['clientTimestamp', 'source', 'userGameId']);
    assert.equal(start.userGameId, GAME.userGameId);
    assert.equal(start.source, 'LOCAL');
    assert.deepEqual(Object.keys(beat).sort(), ['clientTimestamp', 'source', 'startClientTimestamp', 'userGameId']);
    assert.equal(beat.startClientTimestamp, start.clientTimestamp);
    assert.equal(Date.parse(beat.clientTimestamp) - Date.parse(start.clientTimestamp), HEARTBEAT_MS);
    assert.deepEqual(Object.keys(end).sort(), ['clientTimestamp', 'source', 'userGameId'], 'the end of an offline session has no session id');
    assert.ok(Date.parse(end.clientTimestamp) - launched.at >= HEARTBEAT_MS);
    assert.equal(api.requestsTo('PATCH', '/telemetry/play-sessions/ps-1/heartbeat').length, 0);
    assert.equal(api.requests.some((r) => r.path.endsWith('/end')), false, 'no end sent for an offline session');
    await page.close();
  });
});

describe('a large library', () => {
  const SHOWN = '.launcher__frame:not(.launcher__frame--hidden)';
  // Numbered titles: the service's title order is the order they are made in. One game in ten
  // has its executable, so the dashboard shows it as installed.
  const games = (n) =>
    Array.from({ length: n }, (_, i) => {
      const tag = String(i).padStart(5, '0');
      return libraryEntry(tag, `Game ${tag}`, { kind: 'LOCAL_FILE', executablePath: i % 10 === 0 ? `C:\\Games\\${tag}.exe` : null });
    });
  const shellStoring = (list) => ({ ...bridgeAnswers(0), offline_get_library: { value: list.map((g) => JSON.stringify(g)) } });
  const ofCommand = (calls, cmd) => calls.filter((c) => c.cmd === cmd);

  it('shows the stored copy before the whole library has come, reads it once and stores the whole library once it has', async () => {
    const library = games(450);
    let release;
    const held = new Promise((r) => (release = r));
    api.reset();
    api.answer('GET', '/auth/me', { body: USER });
    // Past its first page the library waits for the test.
    api.answer('GET', '/games', async (req) => {
      const offset = Number(req.query.offset);
      if (offset > 0) await held;
      return { body: library.slice(offset, offset + Number(req.query.limit)), headers: { 'x-library-total': String(library.length) } };
    });
    const { page, calls } = await browser.newPage({ answers: shellStoring(library) });
    await page.goto(site.url + '/dashboard/index.html');

    await page.locator(`${SHOWN} [data-testid="recent-card"]`).first().waitFor({ timeout: 15_000 });
    assert.ok(api.requestsTo('GET', '/games').some((r) => r.query.offset === '200'), 'the rest of the library was asked for');
    assert.deepEqual(ofCommand(calls, 'offline_set_library'), [], 'nothing stored before the whole library has come');
    release();
    const [write] = await waitFor(() => ofCommand(calls, 'offline_set_library').length && ofCommand(calls, 'offline_set_library'), 'the library stored');
    assert.deepEqual(
      JSON.parse(write.args.entriesJson).map((row) => row.userGameId),
      library.map((g) => g.userGameId),
      'the whole library, in the order the service gave it',
    );
    assert.equal(ofCommand(calls, 'offline_get_library').length, 1, 'the stored copy is read once per page');
    await page.close();
  });

  it('offline with 5,000 stored games renders one page of them, and the next as the All games tab is scrolled', async () => {
    const library = games(5000);
    const { page } = await browser.newPage({ answers: shellStoring(library) });
    // Known from an earlier page: the user stays signed in while the service cannot be reached.
    await page.addInitScript((user) => localStorage.setItem('quillmar_user_cache', JSON.stringify(user)), USER);
    await page.route(`${api.url}/**`, (route) => route.abort('connectionrefused'));
    await page.goto(site.url + '/dashboard/index.html');
    await page.locator(`${SHOWN} [data-testid="recent-card"]`).first().waitFor({ timeout: 30_000 });
    const tiles = page.locator('[data-tab-panel="games"] [data-testid="game-card"]');
    await waitFor(async () => (await tiles.count()) > 0, 'the All games tab mounted', 30_000);
    const titles = () => tiles.evaluateAll((cards) => cards.map((c) => c.getAttribute('aria-label')));
    const rendered = () => page.locator('[data-testid="game-card"], [data-testid="recent-card"]').count();
    assert.equal(await tiles.count(), 48);
    assert.ok((await rendered()) <= 48 + 12, `${await rendered()} cards in the page`);

    await page.getByRole('button', { name: 'All games' }).click();
    assert.equal(await page.getByTestId('games-counter').textContent(), '5000 games');
    assert.deepEqual(await titles(), library.slice(0, 48).map((g) => g.title));
    await page.locator('[data-tab-panel="games"] .games-more').scrollIntoViewIfNeeded();
    await waitFor(async () => (await tiles.count()) === 96, 'the next 48 stored games');
    assert.deepEqual((await titles()).slice(48), library.slice(48, 96).map((g) => g.title));
    await page.close();
  });
});
