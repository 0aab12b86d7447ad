// Sign-in state and the service API client in headless Chromium against the fake service:
// paging totals read across origins, the bearer token on library requests, and the session gate.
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
  const modulesRoot = await buildModulePage(join(outDir, 'modules'), { apiBaseUrl: api.url, modules: { api: 'api/index.ts' } });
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
