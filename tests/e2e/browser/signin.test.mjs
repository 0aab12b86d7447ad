// The sign-in pages in headless Chromium under the shell's page policy: e-mail sign-in inside the
// shell, the Discord round trip of an ordinary browser through a stand-in of the hosted sign-in
// page, the callback page refusing a link no sign-in of this session started, and the reset page
// dropping its token from the address.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { after, before, beforeEach, describe, it } from 'node:test';

import { waitFor } from '../lib/browser.mjs';
import { startUiSuite } from '../lib/ui-suite.mjs';

let api;
let site;
let browser;

const USER = { id: 'u-1', email: 'ana@example.com', displayName: 'Ana Lima', avatarUrl: null, createdAt: '2026-01-01T00:00:00Z' };
const b64url = (s) => Buffer.from(s).toString('base64url');
const ACCESS = `${b64url('{"alg":"none"}')}.${b64url(JSON.stringify({ sub: USER.id, exp: Math.floor(Date.now() / 1000) + 3600 }))}.sig`;
const REFRESH = 'refresh-token-0123456789';
const SESSION = { accessToken: ACCESS, refreshToken: REFRESH, user: USER };

let suite;
before(async () => {
  suite = await startUiSuite('signin');
  ({ api, site, browser } = suite);
});

after(() => suite?.stop());

beforeEach(() => api.reset());

/** A page that collects the policy violations it meets. */
async function watchedPage(options) {
  const s = await browser.newPage(options);
  const violations = [];
  await s.page.exposeFunction('__qmViolation', (v) => violations.push(v));
  await s.page.addInitScript(() =>
    document.addEventListener('securitypolicyviolation', (e) => window.__qmViolation(`${e.violatedDirective} ${e.blockedURI}`)),
  );
  return { ...s, violations };
}

describe('sign-in pages', () => {
  it('signs in with e-mail inside the shell, keeps the tokens in the shell and goes to the dashboard', async () => {
    api.answer('POST', '/auth/login', { body: SESSION });
    api.answer('GET', '/auth/me', { body: USER });
    const s = await watchedPage({
      answers: { auth_set_token: { value: null }, auth_set_refresh_token: { value: null }, offline_switch_user: { value: null } },
    });
    const { page } = s;
    await page.goto(site.url + '/login/index.html');
    await page.getByLabel('Email').fill(' ana@example.com ');
    await page.getByLabel('Password', { exact: true }).fill('Secret-pass1');
    await page.locator('form').getByRole('button', { name: 'Sign in' }).click();
    await page.waitForURL(/\/dashboard\//, { timeout: 10_000 });
    assert.deepEqual(api.requestsTo('POST', '/auth/login')[0].json, { email: 'ana@example.com', password: 'Secret-pass1' });
    const stored = s.calls.filter((c) => c.cmd === 'auth_set_token' || c.cmd === 'auth_set_refresh_token');
    assert.deepEqual(stored.map((c) => [c.cmd, c.args.token]).sort(), [['auth_set_refresh_token', REFRESH], ['auth_set_token', ACCESS]]);
    assert.deepEqual(s.violations, []);
    assert.deepEqual(s.errors, []);
    await page.close();
  });

  it('shows the service error as one line and keeps the fields', async () => {
    api.answer('POST', '/auth/login', { status: 401, body: { message: 'Invalid login credentials' } });
    const { page } = await browser.newPage();
    await page.goto(site.url + '/login/index.html');
    await page.getByLabel('Email').fill('ana@example.com');
    await page.getByLabel('Password', { exact: true }).fill('wrong-pass');
    await page.locator('form').getByRole('button', { name: 'Sign in' }).click();
    await page.getByText('Incorrect email or password.').waitFor({ timeout: 10_000 });
    assert.equal(await page.getByLabel('Email').inputValue(), 'ana@example.com');
    await page.close();
  });

  it('says on the sign-in page that a session the service refused has ended, with the fields empty', async () => {
    api.answer('GET', '/auth/me', { status: 401, body: { message: 'Unauthorized' } });
    api.answer('POST', '/auth/refresh', { status: 401, body: { message: 'Invalid refresh token' } });
    const { page } = await browser.newPage({
      answers: {
        auth_get_token: { value: ACCESS },
        auth_get_refresh_token: { value: REFRESH },
        offline_switch_user: { value: null },
        offline_get_library: { value: [] },
        offline_telemetry_queue_status: { value: { pending: 0, oldestPendingAgeMs: null } },
      },
    });
    await page.addInitScript((user) => localStorage.setItem('quillmar_user_cache', JSON.stringify(user)), USER);
    await page.goto(site.url + '/dashboard/index.html');
    await page.waitForURL(/\/login\//, { timeout: 15_000 });
    await page.getByText('Your session ended. Sign in again to continue.').waitFor({ timeout: 10_000 });
    assert.equal(await page.getByLabel('Email').inputValue(), '');
    await page.close();
  });

  it('runs the Discord round trip of an ordinary browser through the hosted sign-in page', async () => {
    api.answer('GET', '/auth/public-config', {
      body: { supabaseUrl: `${api.url}/`, supabasePublishableKey: `sb_publishable_${'k'.repeat(31)}`, turnstileRequired: false },
    });
    api.answer('GET', '/auth/v1/authorize', (req) => ({
      status: 302,
      headers: { Location: `${req.query.redirect_to}?code=browser-code` },
    }));
    api.answer('GET', '/friends/email-invite/validate', { body: { invitedEmail: 'ana@example.com' } });
    api.answer('POST', '/auth/oauth/exchange', { body: SESSION });
    api.answer('GET', '/auth/me', { body: USER });
    const s = await watchedPage({ shell: false });
    const { page } = s;
    await page.goto(site.url + '/register/?invite=' + 'i'.repeat(20));
    await page.getByText('Friend invite detected. Email pre-filled from your invite.').waitFor({ timeout: 10_000 });
    await page.getByRole('button', { name: 'Sign up with Discord' }).click();
    await page.waitForURL(/\/dashboard\//, { timeout: 15_000 });

    const [authorize] = api.requestsTo('GET', '/auth/v1/authorize');
    assert.equal(authorize.query.redirect_to, `${site.url}/auth/callback/`);
    const [exchange] = api.requestsTo('POST', '/auth/oauth/exchange');
    assert.equal(exchange.json.code, 'browser-code');
    assert.equal(exchange.json.redirectTo, `${site.url}/auth/callback/`);
    assert.equal(createHash('sha256').update(exchange.json.codeVerifier).digest('base64url'), authorize.query.code_challenge);
    // The register page's invite came back with the callback and went to the service.
    assert.equal(exchange.json.friendInviteToken, 'i'.repeat(20));
    assert.deepEqual(s.violations, []);
    await page.close();
  });

  it('refuses a callback link that no sign-in of this session started', async () => {
    const { page } = await browser.newPage({ shell: false });
    await page.goto(site.url + `/auth/callback/#access_token=${ACCESS}&refresh_token=${REFRESH}`);
    await page.getByRole('link', { name: 'Back to sign in' }).waitFor({ timeout: 10_000 });
    assert.equal(new URL(page.url()).hash, '');
    assert.equal(api.requestsTo('POST', '/auth/oauth/complete').length, 0);
    await page.close();
  });

  it('reads the reset token and drops it from the address', async () => {
    api.answer('POST', '/auth/reset-password', { body: {} });
    const { page } = await browser.newPage({ shell: false });
    await page.goto(site.url + '/reset-password/?from=mail#access_token=reset-tok&type=recovery');
    await page.getByLabel('New password').waitFor({ timeout: 10_000 });
    assert.equal(new URL(page.url()).hash, '');
    assert.equal(new URL(page.url()).search, '?from=mail');
    await page.getByLabel('New password').fill('Abcdefgh1!');
    await page.getByLabel('Confirm password').fill('Abcdefgh1!');
    await page.getByRole('button', { name: 'Update password' }).click();
    await page.getByText('Password updated').waitFor({ timeout: 10_000 });
    assert.deepEqual(api.requestsTo('POST', '/auth/reset-password')[0].json, { accessToken: 'reset-tok', newPassword: 'Abcdefgh1!' });
    await page.close();
  });
});
