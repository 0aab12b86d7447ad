// What most browser suites start with: the fake service API, a build of the web UI pointed at it,
// the page server and a browser. stop() ends what was started, also after a failed start.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, beforeEach } from 'node:test';

import { launchBrowser } from './browser.mjs';
import { buildUi } from './build-ui.mjs';
import { startFakeApi } from './fake-api.mjs';
import { startPageServer } from './page-server.mjs';

export async function startUiSuite(tag, { browserOptions } = {}) {
  const suite = { api: undefined, site: undefined, browser: undefined, outDir: undefined };
  suite.stop = async () => {
    await suite.browser?.close();
    await suite.site?.stop();
    await suite.api?.stop();
    if (suite.outDir) await rm(suite.outDir, { recursive: true, force: true });
  };
  try {
    suite.api = await startFakeApi();
    suite.outDir = await mkdtemp(join(process.env.QM_TEST_TMP || tmpdir(), `qm-webui-${tag}-`));
    buildUi(suite.outDir, suite.api.url);
    suite.site = await startPageServer({ root: suite.outDir });
    suite.browser = await launchBrowser(browserOptions);
  } catch (e) {
    await suite.stop();
    throw e;
  }
  return suite;
}

/** Who the browser suites sign in as; a suite whose account needs more spreads this record. */
export const USER = { id: 'u-1', email: 'ana@example.com', displayName: 'Ana Lima', avatarUrl: null, createdAt: '2026-01-01T00:00:00Z' };
const b64url = (s) => Buffer.from(s).toString('base64url');
// USER's tokens. The page reads the access token as unexpired, so only the service can end its session.
export const ACCESS = `${b64url('{"alg":"none"}')}.${b64url(JSON.stringify({ sub: USER.id, exp: Math.floor(Date.now() / 1000) + 3600 }))}.sig`;
export const REFRESH = 'refresh-token-0123456789';

/**
 * The usual hooks of a suite file: the suite starts before its tests, the fake service is reset
 * before each test and everything stops after the last. Members are there once `before` ran.
 * openSignedIn(path) opens a page of the shell signed in as `user` (the service knows the user,
 * the shell hands out a token), with `storage` in the page's localStorage before it loads, once
 * the launcher frame shows. openEndedSession() opens the dashboard with USER's tokens and cached
 * record in the shell while the service refuses both tokens, and waits for the sign-in page.
 */
export function useUiSuite(tag, { user = USER, ...options } = {}) {
  const live = {};
  before(async () => {
    live.suite = await startUiSuite(tag, options);
    Object.assign(live, { api: live.suite.api, site: live.suite.site, browser: live.suite.browser });
  });
  after(() => live.suite?.stop());
  beforeEach(() => live.api.reset());
  live.openSignedIn = async (path, { viewport, answers = {}, storage = {} } = {}) => {
    live.api.answer('GET', '/auth/me', { body: user });
    const s = await live.browser.newPage({ viewport, answers: { auth_get_token: { value: 'tok-1' }, ...answers } });
    if (Object.keys(storage).length > 0) {
      await s.page.addInitScript((items) => {
        for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
      }, storage);
    }
    await s.page.goto(live.site.url + path);
    await s.page.locator('.launcher__frame:not(.launcher__frame--hidden)').waitFor({ timeout: 15_000 });
    return s;
  };
  live.openEndedSession = async ({ viewport } = {}) => {
    live.api.answer('GET', '/auth/me', { status: 401, body: { message: 'Unauthorized' } });
    live.api.answer('POST', '/auth/refresh', { status: 401, body: { message: 'Invalid refresh token' } });
    const s = await live.browser.newPage({
      viewport,
      answers: {
        auth_get_token: { value: ACCESS },
        auth_get_refresh_token: { value: REFRESH },
        offline_switch_user: { value: null },
        offline_get_library: { value: [] },
        offline_telemetry_queue_status: { value: { pending: 0, oldestPendingAgeMs: null } },
      },
    });
    await s.page.addInitScript((user) => localStorage.setItem('quillmar_user_cache', JSON.stringify(user)), USER);
    await s.page.goto(live.site.url + '/dashboard/index.html');
    await s.page.waitForURL(/\/login\//, { timeout: 15_000 });
    return s;
  };
  return live;
}
