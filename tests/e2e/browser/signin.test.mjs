// The sign-in pages in headless Chromium under the shell's page policy: e-mail sign-in inside the
// shell, the Discord round trip of an ordinary browser through a stand-in of the hosted sign-in
// page, the callback page refusing a link no sign-in of this session started, and the reset page
// dropping its token from the address.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { describe, it } from 'node:test';

import { waitFor } from '../lib/browser.mjs';
import { ACCESS, REFRESH, USER, useUiSuite } from '../lib/ui-suite.mjs';

const SESSION = { accessToken: ACCESS, refreshToken: REFRESH, user: USER };

const suite = useUiSuite('signin');

/** A page that collects the policy violations it meets. */
async function watchedPage(options) {
  const s = await suite.browser.newPage(options);
  const violations = [];
  await s.page.exposeFunction('__qmViolation', (v) => violations.push(v));
  await s.page.addInitScript(() =>
    document.addEventListener('securitypolicyviolation', (e) => window.__qmViolation(`${e.violatedDirective} ${e.blockedURI}`)),
  );
  return { ...s, violations };
}

describe('sign-in pages', () => {
  it('signs in with e-mail inside the shell, keeps the tokens in the shell and goes to the dashboard', async () => {
    suite.api.answer('POST', '/auth/login', { body: SESSION });
    suite.api.answer('GET', '/auth/me', { body: USER });
    const s = await watchedPage({
      answers: { auth_set_token: { value: null }, auth_set_refresh_token: { value: null }, offline_switch_user: { value: null } },
    });
    const { page } = s;
    await page.goto(suite.site.url + '/login/index.html');
    await page.getByLabel('Email').fill(' ana@example.com ');
    await page.getByLabel('Password', { exact: true }).fill('Secret-pass1');
    await page.locator('form').getByRole('button', { name: 'Sign in' }).click();
    await page.waitForURL(/\/dashboard\//, { timeout: 10_000 });
    assert.deepEqual(suite.api.requestsTo('POST', '/auth/login')[0].json, { email: 'ana@example.com', password: 'Secret-pass1' });
    const stored = s.calls.filter((c) => c.cmd === 'auth_set_token' || c.cmd === 'auth_set_refresh_token');
    assert.deepEqual(stored.map((c) => [c.cmd, c.args.token]).sort(), [['auth_set_refresh_token', REFRESH], ['auth_set_token', ACCESS]]);
    assert.deepEqual(s.violations, []);
    assert.deepEqual(s.errors, []);
    await page.close();
  });

  it('shows the service error as one line and keeps the fields', async () => {
    suite.api.answer('POST', '/auth/login', { status: 401, body: { message: 'Invalid login credentials' } });
    const { page } = await suite.browser.newPage();
    await page.goto(suite.site.url + '/login/index.html');
    await page.getByLabel('Email').fill('ana@example.com');
    await page.getByLabel('Password', { exact: true }).fill('wrong-pass');
    await page.locator('form').getByRole('button', { name: 'Sign in' }).click();
    await page.getByText('Incorrect email or password.').waitFor({ timeout: 10_000 });
    assert.equal(await page.getByLabel('Email').inputValue(), 'ana@example.com');
    await page.close();
  });

  it('says on the sign-in page that a session the service refused has ended, with the fields empty', async () => {
    const { page } = await suite.openEndedSession();
    await page.getByText('Your session ended. Sign in again to continue.').waitFor({ timeout: 10_000 });
    assert.equal(await page.getByLabel('Email').inputValue(), '');
    await page.close();
  });

  it('runs the Discord round trip of an ordinary browser through the hosted sign-in page', async () => {
    suite.api.answer('GET', '/auth/public-config', {
      body: { supabaseUrl: `${suite.api.url}/`, supabasePublishableKey: `sb_publishable_${'k'.repeat(31)}`, turnstileRequired: false },
    });
    suite.api.answer('GET', '/auth/v1/authorize', (req) => ({
      status: 302,
      headers: { Location: `${req.query.redirect_to}?code=browser-code` },
    }));
    suite.api.answer('GET', '/friends/email-invite/validate', { body: { invitedEmail: 'ana@example.com' } });
    suite.api.answer('POST', '/auth/oauth/exchange', { body: SESSION });
    suite.api.answer('GET', '/auth/me', { body: USER });
    const s = await watchedPage({ shell: false });
    const { page } = s;
    await page.goto(suite.site.url + '/register/?invite=' + 'i'.repeat(20));
    await page.getByText('Friend invite detected. Email pre-filled from your invite.').waitFor({ timeout: 10_000 });
    await page.getByRole('button', { name: 'Sign up with Discord' }).click();
    await page.waitForURL(/\/dashboard\//, { timeout: 15_000 });

    const [authorize] = suite.api.requestsTo('GET', '/auth/v1/authorize');
    assert.equal(authorize.query.redirect_to, `${suite.site.url}/auth/callback/`);
    const [exchange] = suite.api.requestsTo('POST', '/auth/oauth/exchange');
    assert.equal(exchange.json.code, 'browser-code');
    assert.equal(exchange.json.redirectTo, `${suite.site.url}/auth/callback/`);
    assert.equal(createHash('sha256').update(exchange.json.codeVerifier).digest('base64url'), authorize.query.code_challenge);
    // The register page's invite came back with the callback and went to the service.
    assert.equal(exchange.json.friendInviteToken, 'i'.repeat(20));
    assert.deepEqual(s.violations, []);
    await page.close();
  });

  it('refuses a callback link that no sign-in of this session started', async () => {
    const { page } = await suite.browser.newPage({ shell: false });
    await page.goto(suite.site.url + `/auth/callback/#access_token=${ACCESS}&refresh_token=${REFRESH}`);
    await page.getByRole('link', { name: 'Back to sign in' }).waitFor({ timeout: 10_000 });
    assert.equal(new URL(page.url()).hash, '');
    assert.equal(suite.api.requestsTo('POST', '/auth/oauth/complete').length, 0);
    await page.close();
  });

  it('reads the reset token and drops it from the address', async () => {
    suite.api.answer('POST', '/auth/reset-password', { body: {} });
    const { page } = await suite.browser.newPage({ shell: false });
    await page.goto(suite.site.url + '/reset-password/?from=mail#access_token=reset-tok&type=recovery');
    await page.getByLabel('New password').waitFor({ timeout: 10_000 });
    assert.equal(new URL(page.url()).hash, '');
    assert.equal(new URL(page.url()).search, '?from=mail');
    await page.getByLabel('New password').fill('Abcdefgh1!');
    await page.getByLabel('Confirm password').fill('Abcdefgh1!');
    await page.getByRole('button', { name: 'Update password' }).click();
    await page.getByText('Password updated').waitFor({ timeout: 10_000 });
    assert.deepEqual(suite.api.requestsTo('POST', '/auth/reset-password')[0].json, { accessToken: 'reset-tok', newPassword: 'Abcdefgh1!' });
    await page.close();
  });
});
