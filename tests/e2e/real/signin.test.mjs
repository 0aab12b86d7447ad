// Discord sign-in in the real shell: the sign-in page asks the shell for a sign-in window on the
// hosted sign-in service (here a loopback stand-in served by the fake service, the build's
// sign-in service URL), the stand-in sends the window on to the loopback callback, the shell
// catches that navigation and hands the callback to the page, and the page exchanges the code
// with the verifier the shell kept for the window.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { describe, it } from 'node:test';

import { requireDep } from '../lib/deps.mjs';
import { invokeShell as invoke } from '../lib/shell-program.mjs';
import { eventually, shellForSuite } from '../lib/real-wait.mjs';

const USER = { id: 'u-e2e-1', email: 'ana@example.com', displayName: 'Ana Lima', avatarUrl: null, createdAt: '2026-01-01T00:00:00Z' };
const CODE = 'e2e-discord-code';
const LOOPBACK = 'http://127.0.0.1:38492/auth/callback/';

const b64url = (s) => Buffer.from(s).toString('base64url');
// An access token whose expiry lies an hour ahead, so the next page does not refresh it first.
const ACCESS = `${b64url('{"alg":"none"}')}.${b64url(JSON.stringify({ sub: USER.id, exp: Math.floor(Date.now() / 1000) + 3600 }))}.sig`;
const REFRESH = 'e2e-refresh-token-0123456789';

// The hosted sign-in page's part: after a moment it sends the window to the redirect address
// with an authorization code, as the real one does once the user has signed in with Discord.
const STAND_IN_PAGE = `<!doctype html><html><head><title>Sign in</title></head><body><p>Signing in…</p><script>
  const to = new URL(location.href).searchParams.get('redirect_to');
  setTimeout(() => { location.href = to + '?code=${CODE}'; }, 300);
</script></body></html>`;

const suite = shellForSuite({
  answer: (api) => {
    api.answer('GET', '/auth/v1/authorize', { body: STAND_IN_PAGE, headers: { 'Content-Type': 'text/html; charset=utf-8' } });
    api.answer('POST', '/auth/oauth/exchange', { body: { accessToken: ACCESS, refreshToken: REFRESH, user: USER } });
    api.answer('GET', '/auth/me', { body: USER });
  },
});

describe('Discord sign-in in the real shell', () => {
  it('signs the user in through the sign-in window and the loopback callback', async () => {
    const { driver } = suite.shell;
    await eventually(async () => (await driver.getCurrentUrl()).includes('/login/'), 'the sign-in page');
    const { By } = requireDep('selenium-webdriver');
    const button = await eventually(async () => {
      const found = await driver.findElements(By.xpath("//button[normalize-space()='Continue with Discord']"));
      return found[0] && (await found[0].isEnabled()) ? found[0] : null;
    }, 'the Discord button');
    await button.click();

    await eventually(async () => (await driver.getCurrentUrl()).includes('/dashboard/'), 'the dashboard after sign-in', 60_000);

    const [authorize] = suite.api.requestsTo('GET', '/auth/v1/authorize');
    assert.ok(authorize, 'the sign-in window opened the hosted sign-in page');
    assert.equal(authorize.query.provider, 'discord');
    assert.equal(authorize.query.redirect_to, LOOPBACK);
    assert.equal(authorize.query.scopes, 'identify email');
    assert.equal(authorize.query.code_challenge_method, 's256');

    const [exchange] = suite.api.requestsTo('POST', '/auth/oauth/exchange');
    assert.ok(exchange, 'the page exchanged the code');
    assert.equal(exchange.json.code, CODE);
    assert.equal(exchange.json.redirectTo, LOOPBACK);
    // The verifier came back with the window's result and matches the challenge it was opened with.
    assert.equal(exchange.json.codeVerifier.length, 86);
    assert.equal(createHash('sha256').update(exchange.json.codeVerifier).digest('base64url'), authorize.query.code_challenge);

    // The session is in the shell's sealed storage, so the next start is signed in too.
    assert.equal(await invoke(driver, 'auth_get_token'), ACCESS);
    assert.equal(await invoke(driver, 'auth_get_refresh_token'), REFRESH);
  });
});
