// Waiting on the real program, and a session token it will not try to refresh.
import { after, before } from 'node:test';

import { requireDep } from './deps.mjs';
import { startFakeApi } from './fake-api.mjs';
import { e2eApiPort, startShellProgram } from './shell-program.mjs';

const { By } = requireDep('selenium-webdriver');

/**
 * A script for driver.executeScript(shownElement, selector): the first element for the selector
 * that is laid out and not inside a hidden part of the page (the driver's own visibility check
 * does not finish on these pages).
 */
export const shownElement = `
  for (const el of document.querySelectorAll(arguments[0])) {
    if (el.getClientRects().length === 0 || el.closest('[hidden], [aria-hidden="true"]')) continue;
    if (getComputedStyle(el).visibility === 'hidden' || el.disabled) continue;
    return el;
  }
  return null;`;

/** Whether a process of this pid exists. */
export function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

/** Polls `fn` every 200 ms until it returns something truthy, which it returns. */
export async function eventually(fn, what, timeoutMs = 30_000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    const v = await fn();
    if (v) return v;
    await new Promise((r) => setTimeout(r, 200));
  }
  throw new Error(`timed out waiting for ${what}`);
}

/** Waits until the program shows a page whose path starts with `path`; its URL. */
export const onPage = (driver, path) =>
  eventually(async () => {
    const u = await driver.getCurrentUrl();
    return new URL(u).pathname.startsWith(path) ? u : null;
  }, `the page ${path}`);

/** An access token for `sub` the page will not refresh during a test: its expiry is an hour away. */
export function accessTokenFor(sub) {
  const part = (o) => Buffer.from(JSON.stringify(o)).toString('base64url');
  return `${part({ alg: 'HS256' })}.${part({ exp: Math.floor(Date.now() / 1000) + 3600, sub })}.sig`;
}

/** Signs in through the real sign-in page, as a user would, and waits for the dashboard. */
export async function signInThroughForm(driver, email) {
  await onPage(driver, '/login/');
  const field = await eventually(async () => (await driver.findElements(By.id('login-email')))[0], 'the sign-in form');
  await field.sendKeys(email);
  await driver.findElement(By.id('login-password')).sendKeys('correct horse');
  await driver.findElement(By.css('form button[type="submit"]')).click();
  await onPage(driver, '/dashboard/');
}

/**
 * For a suite: before it, the fake service, with the answers `answer(api)` sets, and the real
 * program started against it, then `ready(shell)` (one hook: the runner does not wait for one
 * top-level hook before it starts the next); after it, both ended. The returned record gets `api`
 * and `shell` once the suite starts.
 */
export function shellForSuite({ answer = () => {}, ready = () => {} } = {}) {
  const suite = {};
  before(async () => {
    suite.api = await startFakeApi({ port: e2eApiPort });
    await answer(suite.api);
    suite.shell = await startShellProgram();
    await ready(suite.shell);
  });
  after(async () => {
    await suite.shell?.stop();
    await suite.api?.stop();
  });
  return suite;
}

/**
 * shellForSuite with `user` able to sign in and the program signed in as that user (through the
 * sign-in form), on the dashboard, before `ready`.
 */
export function signedInShellForSuite(user, { answer = () => {}, ready = () => {} } = {}) {
  return shellForSuite({
    answer: async (api) => {
      const token = accessTokenFor(user.id);
      api.answer('POST', '/auth/login', { body: { accessToken: token, refreshToken: `refresh-${user.id}-0123456789`, user } });
      api.answer('GET', '/auth/me', (req) => (req.headers.authorization === `Bearer ${token}` ? { body: user } : { status: 401, body: {} }));
      api.answer('GET', '/games', { body: [], headers: { 'x-library-total': '0' } });
      await answer(api);
    },
    ready: async (shell) => {
      await signInThroughForm(shell.driver, user.email);
      await ready(shell);
    },
  });
}
