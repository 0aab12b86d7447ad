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
import { startPageServer } from '../lib/page-server.mjs';

let api;
let site;
let browser;
let outDir;

const USER = { id: 'u-1', email: 'ana@example.com', displayName: 'Ana Lima', avatarUrl: null, createdAt: '2026-01-01T00:00:00Z' };
const entry = (i) => ({ userGameId: `ug-${i}`, gameId: `g-${i}`, title: `Game ${String(i).padStart(2, '0')}`, launchSources: [] });

before(async () => {
  api = await startFakeApi();
  outDir = await mkdtemp(join(process.env.QM_TEST_TMP || tmpdir(), 'qm-webui-session-'));
  buildUi(outDir, api.url);
  site = await startPageServer({ root: outDir });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await site?.stop();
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
