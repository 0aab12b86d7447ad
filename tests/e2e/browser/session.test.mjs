// Sign-in state and the service API client in headless Chromium against the fake service:
// paging totals read across origins, the bearer token on library requests, the session gate, the
// 401 refresh, the library's fallback to the shell's copy and the replay of queued play time.
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, beforeEach, describe, it } from 'node:test';

import { launchBrowser, waitFor } from '../lib/browser.mjs';
import { buildUi } from '../lib/build-ui.mjs';
import { startFakeApi } from '../lib/fake-api.mjs';
import { buildModulePage } from '../lib/module-page.mjs';
import { startPageServer } from '../lib/page-server.mjs';

let api;
let site;
let browser;
let outDir;
let modulesSite;

const USER = { id: 'u-1', email: 'ana@example.com', displayName: 'Ana Lima', avatarUrl: null, createdAt: '2026-01-01T00:00:00Z' };
/** A token the client will not refresh: its expiry is an hour away. */
function accessToken() {
  const part = (o) => Buffer.from(JSON.stringify(o)).toString('base64url');
  return `${part({ alg: 'HS256' })}.${part({ exp: Math.floor(Date.now() / 1000) + 3600, sub: 'u-1' })}.sig`;
}
const entry = (i) => ({ userGameId: `ug-${i}`, gameId: `g-${i}`, title: `Game ${String(i).padStart(2, '0')}`, launchSources: [] });

before(async () => {
  api = await startFakeApi();
  outDir = await mkdtemp(join(process.env.QM_TEST_TMP || tmpdir(), 'qm-webui-session-'));
  buildUi(outDir, api.url);
  site = await startPageServer({ root: outDir });
  // No screen can send a request while the gate is closed (the forms appear once the session
  // has settled), so the client itself is driven in the page for the gate cases.
  const modulesRoot = await buildModulePage(join(outDir, 'modules'), {
    apiBaseUrl: api.url,
    modules: {
      api: 'api/index.ts',
      authHooks: 'auth/apiAuthHooks.ts',
      offlineLibrary: 'offline/library.ts',
      replay: 'offline/replay.ts',
      shellStore: 'offline/shellStore.ts',
    },
    setup: [['authHooks', 'installApiAuthHooks']],
  });
  modulesSite = await startPageServer({ root: modulesRoot });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await site?.stop();
  await modulesSite?.stop();
  await api?.stop();
  if (outDir) await rm(outDir, { recursive: true, force: true });
});

beforeEach(() => api.reset());

describe('library paging', () => {
  it('loads all 49 entries: the total header is readable from the page', async () => {
    const all = Array.from({ length: 49 }, (_, i) => entry(i + 1));
    // /auth/me answers late: the library request must wait for the session to settle.
    let meAnsweredAt = Infinity;
    let firstGamesAt = Infinity;
    api.answer('GET', '/auth/me', () => {
      meAnsweredAt = Date.now() + 400;
      return { body: USER, delayMs: 400 };
    });
    api.answer('GET', '/games', (req) => {
      firstGamesAt = Math.min(firstGamesAt, Date.now());
      const offset = Number(req.query.offset);
      const limit = Number(req.query.limit);
      return { body: all.slice(offset, offset + limit), headers: { 'x-library-total': '49' } };
    });
    // In an ordinary browser the tokens live in local storage.
    const { page } = await browser.newPage({ shell: false });
    await page.addInitScript(() => localStorage.setItem('quillmar_token', 'tok-1'));
    await page.goto(site.url + '/games/');
    await page.locator('.games-counter', { hasText: '49 games' }).waitFor({ timeout: 15_000 });
    await page.locator('.games-more').scrollIntoViewIfNeeded();
    await waitFor(() => api.requestsTo('GET', '/games').some((r) => r.query.offset === '48') || undefined, 'the second library page');
    const games = api.requestsTo('GET', '/games');
    // The launcher warm-up also reads the whole library in pages of 200; the list asks in pages of 48.
    const listPages = games.filter((r) => r.query.limit === '48');
    assert.deepEqual(listPages.map((r) => r.query.offset), ['0', '48']);
    for (const r of games) assert.equal(r.headers.authorization, 'Bearer tok-1');
    assert.ok(firstGamesAt >= meAnsweredAt - 50, 'GET /games went out only after the session check answered');
    await page.close();
  });
});

describe('session-ready gate', () => {
  it('sends sign-in and the session check at once, and holds library requests until the gate opens', async () => {
    const token = accessToken();
    api.answer('POST', '/auth/login', { body: { accessToken: token, refreshToken: 'refresh-token-2', user: USER } });
    api.answer('GET', '/auth/me', { body: USER });
    api.answer('GET', '/games', { body: [], headers: { 'x-library-total': '0' } });
    const { page } = await browser.newPage({
      answers: { auth_get_token: { value: token }, auth_get_refresh_token: { value: 'refresh-token-1' } },
    });
    await page.goto(modulesSite.url + '/');
    await page.locator('body[data-ready="true"]').waitFor({ state: 'attached' });
    await page.evaluate(() => {
      const m = window.__qmModules.api;
      window.__results = {};
      for (const [name, call] of [
        ['games', () => m.api.get('/games', { params: { offset: 0, limit: 48 } })],
        ['login', () => m.api.post('/auth/login', { email: 'ana@example.com', password: 'pw' })],
        ['me', () => m.api.get('/auth/me')],
      ]) {
        call().then((r) => (window.__results[name] = r.status), (e) => (window.__results[name] = String(e)));
      }
    });
    await waitFor(async () => (await page.evaluate(() => window.__results.login && window.__results.me)) || undefined, 'sign-in and /auth/me');
    const [login] = api.requestsTo('POST', '/auth/login');
    assert.equal(login.headers.authorization, undefined, 'sign-in carries no token');
    assert.deepEqual(login.json, { email: 'ana@example.com', password: 'pw' });
    assert.equal(api.requestsTo('GET', '/auth/me')[0].headers.authorization, `Bearer ${token}`);
    // Give a wrongly released request time to arrive.
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(api.requestsTo('GET', '/games').length, 0, 'GET /games waits for the gate');
    assert.equal(await page.evaluate(() => window.__qmModules.api.isAuthSessionReady()), false);

    await page.evaluate(() => window.__qmModules.api.markAuthSessionReady());
    await waitFor(async () => (await page.evaluate(() => window.__results.games)) || undefined, 'GET /games after the gate opened');
    assert.equal(await page.evaluate(() => window.__results.games), 200);
    const [games] = api.requestsTo('GET', '/games');
    assert.equal(games.headers.authorization, `Bearer ${token}`);
    await page.close();
  });
});

/** The module page in the shell, its gate open and its offline store switched to the user, with the bridge answering `answers`. */
async function modulesPage(answers) {
  const opened = await browser.newPage({ answers: { offline_switch_user: { value: null }, ...answers } });
  await opened.page.goto(modulesSite.url + '/');
  await opened.page.locator('body[data-ready="true"]').waitFor({ state: 'attached' });
  await opened.page.evaluate(async (id) => {
    await window.__qmModules.shellStore.switchOfflineUser(id);
    window.__qmModules.api.markAuthSessionReady();
  }, USER.id);
  return opened;
}

const shellCalls = (calls, ...names) => calls.filter((c) => names.includes(c.cmd));

describe('offline grace', () => {
  const DAY = 86_400_000;
  for (const [days, signedIn] of [
    [6, true],
    [8, false],
  ]) {
    it(`last sign-in ${days} days ago and the service unreachable: ${signedIn ? 'stays signed in' : 'signed out'}`, async () => {
      api.answer('GET', '/auth/me', { status: 503, body: { message: 'down' } });
      api.answer('GET', '/games', { status: 503, body: { message: 'down' } });
      const { page, calls } = await browser.newPage({
        answers: {
          auth_get_token: { value: accessToken() },
          auth_get_refresh_token: { value: 'refresh-token-1' },
          auth_clear_token: { value: null },
          auth_clear_refresh_token: { value: null },
          offline_switch_user: { value: null },
          offline_get_library: { value: [] },
          offline_telemetry_queue_status: { value: { pending: 0, oldestPendingAgeMs: null } },
          offline_get_pending_telemetry: { value: [] },
        },
      });
      // Seeded once: the page may move to /login/, which must see what the bootstrap left.
      await page.addInitScript(
        ([user, at]) => {
          if (sessionStorage.getItem('qm-test-seeded')) return;
          sessionStorage.setItem('qm-test-seeded', '1');
          localStorage.setItem('quillmar_user_cache', JSON.stringify(user));
          localStorage.setItem('quillmar:last_auth_ok_v1', String(at));
        },
        [USER, Date.now() - days * DAY],
      );
      await page.goto(site.url + '/dashboard/index.html');
      if (signedIn) {
        await page.getByText(USER.displayName).first().waitFor({ timeout: 15_000 });
        assert.match(page.url(), /\/dashboard\//);
        assert.equal(shellCalls(calls, 'auth_clear_token').length, 0, 'the tokens stay in the shell');
        assert.ok(calls.some((c) => c.cmd === 'offline_switch_user' && c.args.userId === USER.id), 'the offline store is the user\'s');
      } else {
        await page.waitForURL(/\/login\//, { timeout: 15_000 });
        await waitFor(() => shellCalls(calls, 'auth_clear_token').length > 0 || undefined, 'the tokens removed from the shell');
        assert.equal(await page.evaluate(() => localStorage.getItem('quillmar_user_cache')), null);
      }
      await page.close();
    });
  }
});

describe('401 and token refresh', () => {
  it('two 401s at once make one refresh, store the new tokens refresh first, and are re-sent once each', async () => {
    const oldToken = accessToken();
    const newToken = `${oldToken}.new`;
    api.answer('GET', '/games', (req) =>
      req.headers.authorization === `Bearer ${newToken}` ? { body: [], headers: { 'x-library-total': '0' } } : { status: 401, body: {} },
    );
    api.answer('POST', '/auth/refresh', { body: { accessToken: newToken, refreshToken: 'refresh-token-2' }, delayMs: 200 });
    const { page, calls } = await modulesPage({
      auth_get_token: { value: oldToken },
      auth_get_refresh_token: { value: 'refresh-token-1' },
      auth_set_token: { value: null },
      auth_set_refresh_token: { value: null },
    });
    const statuses = await page.evaluate(() => {
      const { api } = window.__qmModules.api;
      const one = (offset) => api.get('/games', { params: { offset, limit: 48 } }).then((r) => r.status, (e) => String(e));
      return Promise.all([one(0), one(48)]);
    });
    assert.deepEqual(statuses, [200, 200]);
    const refreshes = api.requestsTo('POST', '/auth/refresh');
    assert.equal(refreshes.length, 1, 'one refresh for both');
    assert.deepEqual(refreshes[0].json, { refreshToken: 'refresh-token-1' });
    assert.equal(refreshes[0].headers.authorization, undefined);
    const games = api.requestsTo('GET', '/games');
    assert.deepEqual(games.map((r) => r.headers.authorization), [
      `Bearer ${oldToken}`,
      `Bearer ${oldToken}`,
      `Bearer ${newToken}`,
      `Bearer ${newToken}`,
    ]);
    assert.deepEqual(games.slice(2).map((r) => r.query.offset).sort(), ['0', '48']);
    // The bridge sees the refresh token stored before the access token it renews.
    assert.deepEqual(
      shellCalls(calls, 'auth_set_token', 'auth_set_refresh_token', 'auth_clear_refresh_token').map((c) => [c.cmd, c.args.token]),
      [
        ['auth_set_refresh_token', 'refresh-token-2'],
        ['auth_set_token', newToken],
      ],
    );
    await page.close();
  });

  it('a refresh answered 401 signs out once and the request reaches its caller as the first 401', async () => {
    api.answer('GET', '/games', { status: 401, body: { message: 'expired' } });
    api.answer('POST', '/auth/refresh', { status: 401, body: {} });
    const { page, calls } = await modulesPage({
      auth_get_token: { value: accessToken() },
      auth_get_refresh_token: { value: 'refresh-token-1' },
      auth_clear_token: { value: null },
      auth_clear_refresh_token: { value: null },
    });
    const outcome = await page.evaluate(async () => {
      let invalidated = 0;
      window.addEventListener('quillmar:session-invalidated', () => (invalidated += 1));
      const { api } = window.__qmModules.api;
      const status = await api.get('/games').then(
        () => 'resolved',
        (e) => ({ status: e.response?.status, transient: e.qmAuthTransient === true, message: e.response?.data?.message }),
      );
      // Let any late event arrive before counting.
      await new Promise((r) => setTimeout(r, 200));
      return { status, invalidated };
    });
    assert.deepEqual(outcome, { status: { status: 401, transient: false, message: 'expired' }, invalidated: 1 });
    assert.equal(api.requestsTo('POST', '/auth/refresh').length, 1, 'a refused refresh is not tried again');
    assert.equal(api.requestsTo('GET', '/games').length, 1, 'the request is not re-sent without new tokens');
    assert.ok(shellCalls(calls, 'auth_clear_token').length >= 1, 'the tokens are removed from the shell');
    assert.equal(shellCalls(calls, 'auth_set_token').length, 0);
    await page.close();
  });
});

describe('offline library and play-time replay', () => {
  const cachedTexts = [1, 2, 3].map((i) => JSON.stringify(entry(i)));
  const replayIdle = {
    offline_telemetry_queue_status: { value: { pending: 0, oldestPendingAgeMs: null } },
    offline_get_pending_telemetry: { value: [] },
  };

  it('answers the shell\'s copy when the service fails, and fails plainly without one', async () => {
    api.answer('GET', '/games', { status: 503, body: { message: 'down' } });
    const { page, calls } = await modulesPage({
      ...replayIdle,
      auth_get_token: { value: accessToken() },
      offline_get_library: { sequence: [{ value: cachedTexts }, { value: [] }] },
      offline_set_library: { value: null },
    });
    const result = await page.evaluate(async () => {
      const lib = window.__qmModules.offlineLibrary;
      const first = await lib.fetchLibraryPage({ offset: 0, limit: 48 });
      const whole = await lib.fetchAllLibraryEntriesWithOfflineFallback({ sortField: 'title', sortDir: 'asc' });
      // Another user, for whom the shell holds nothing.
      await window.__qmModules.shellStore.switchOfflineUser('u-2');
      const none = await lib.fetchAllLibraryEntriesWithOfflineFallback().then(
        () => 'resolved',
        (e) => e.message,
      );
      return {
        first: { ids: first.items.map((e) => e.userGameId), offset: first.offset, total: first.total },
        whole: whole.map((e) => e.userGameId),
        none,
      };
    });
    assert.deepEqual(result, {
      first: { ids: ['ug-1', 'ug-2', 'ug-3'], offset: 0, total: 3 },
      whole: ['ug-1', 'ug-2', 'ug-3'],
      none: 'Library unavailable offline and API request failed.',
    });
    // Offline nothing is written: what was read is the stored copy already.
    assert.deepEqual(shellCalls(calls, 'offline_set_library'), []);
    await page.close();
  });

  it('replays 120 queued rows as batches of 50, 50 and 20 with their idempotency keys', async () => {
    const row = (id) => ({
      id,
      eventType: id % 3 === 0 ? 'end' : 'heartbeat',
      payloadJson: JSON.stringify({ userGameId: `ug-${id}`, source: 'steam', clientTimestamp: `2026-12-16T10:00:${String(id % 60).padStart(2, '0')}.000Z` }),
      createdAt: 1_766_000_000_000 + id,
    });
    const ids = Array.from({ length: 120 }, (_, i) => i + 1);
    const batches = [ids.slice(0, 50), ids.slice(50, 100), ids.slice(100)];
    api.answer('POST', '/telemetry/play-sessions/batch', (req) => ({ body: { processed: req.json.events.length } }));
    const { page, calls } = await modulesPage({
      auth_get_token: { value: accessToken() },
      offline_telemetry_queue_status: {
        sequence: [120, 70, 20, 0].map((pending) => ({ value: { pending, oldestPendingAgeMs: pending ? 60_000 : null } })),
      },
      offline_get_pending_telemetry: { sequence: [...batches.map((b) => ({ value: b.map(row) })), { value: [] }] },
      offline_mark_telemetry_synced: { value: null },
    });
    const synced = await page.evaluate(async () => {
      const seen = [];
      window.addEventListener('quillmar:telemetry-synced', (e) => seen.push(e.detail.processed));
      await window.__qmModules.replay.replayOfflineTelemetry();
      return seen;
    });
    assert.deepEqual(synced, [50, 50, 20]);
    const posts = api.requestsTo('POST', '/telemetry/play-sessions/batch');
    assert.deepEqual(
      posts.map((r) => r.headers['x-idempotency-key']),
      batches.map((b) => `offline-telemetry-batch-${b.join('-')}`),
    );
    assert.deepEqual(posts.map((r) => r.json.events.length), [50, 50, 20]);
    assert.deepEqual(posts[0].json.events[0], {
      eventType: 'heartbeat',
      clientTimestamp: '2026-12-16T10:00:01.000Z',
      userGameId: 'ug-1',
      source: 'steam',
    });
    for (const r of posts) assert.match(r.headers.authorization ?? '', /^Bearer /);
    assert.deepEqual(shellCalls(calls, 'offline_mark_telemetry_synced').map((c) => c.args.ids), batches);
    await page.close();
  });
});
