// Deep links on the real program: a second start of the program with a quillmar: link, on the
// same user data and runtime folder, hands its command line to the running program, whose
// window then shows that page; a link to the sign-in callback is never followed. A link given
// to a cold start reaches its page every time.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { buildDir, requireDep } from '../lib/deps.mjs';
import { startFakeApi } from '../lib/fake-api.mjs';
import { e2eApiPort, invokeShell, startShellProgram } from '../lib/shell-program.mjs';
import { accessTokenFor, eventually } from '../lib/real-wait.mjs';

const { By } = requireDep('selenium-webdriver');

const USER = { id: 'u-e2e-links', email: 'ana@example.com', displayName: 'Ana Lima', avatarUrl: null, createdAt: '2026-01-01T00:00:00Z' };

const accessToken = () => accessTokenFor(USER.id);

const pathOf = async (driver) => new URL(await driver.getCurrentUrl()).pathname;

const onPage = (driver, path) =>
  eventually(async () => ((await pathOf(driver)).startsWith(path) ? path : null), `the page ${path}`);

/**
 * Starts the program a second time with these arguments, as the desktop does for a clicked
 * link: same HOME and XDG folders (so the same runtime folder and lock), no display of its own.
 * Resolves with its exit code; it is ended by its pid if it does not finish in time.
 */
function secondStart(dirs, args) {
  const env = { ...process.env, ...dirs };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  delete env.DBUS_SESSION_BUS_ADDRESS;
  const child = spawn(join(buildDir, 'quillmar'), args, { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => {
    stderr = (stderr + d).slice(-4000);
  });
  return new Promise((resolve) => {
    const timer = setTimeout(() => child.kill('SIGKILL'), 30_000);
    child.once('exit', (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, stderr });
    });
  });
}

let api;
let shell;

before(async () => {
  api = await startFakeApi({ port: e2eApiPort });
  const token = accessToken();
  api.answer('POST', '/auth/login', { body: { accessToken: token, refreshToken: 'refresh-token-e2e-links-0123', user: USER } });
  api.answer('GET', '/auth/me', (req) => (req.headers.authorization === `Bearer ${token}` ? { body: USER } : { status: 401, body: {} }));
  api.answer('GET', '/games', { body: [], headers: { 'x-library-total': '0' } });
  shell = await startShellProgram();

  // Sign in, so the launcher's pages stay where a link leads instead of going to sign-in.
  const { driver } = shell;
  await onPage(driver, '/login/');
  const email = await eventually(async () => (await driver.findElements(By.id('login-email')))[0], 'the sign-in form');
  await email.sendKeys(USER.email);
  await driver.findElement(By.id('login-password')).sendKeys('correct horse');
  await driver.findElement(By.css('form button[type="submit"]')).click();
  await onPage(driver, '/dashboard/');
});

after(async () => {
  await shell?.stop();
  await api?.stop();
});

describe('deep links given to a second start', () => {
  it('bring the running window to the linked page, and the second start ends', async () => {
    const second = await secondStart(shell.dirs, ['quillmar:/sessions/']);
    assert.equal(second.code, 0, `the second start ended with ${second.code ?? second.signal}: ${second.stderr}`);
    await onPage(shell.driver, '/sessions/');
    // Still the one window of the first program, signed in.
    assert.equal(await shell.driver.executeScript('return window.__QUILLMAR__ && window.__QUILLMAR__.isShell === true'), true);
  });

  it('skip a link to the sign-in callback and follow the next usable one', async () => {
    const before = api.requests.length;
    const second = await secondStart(shell.dirs, ['quillmar:/auth/callback/?code=stolen-code', 'quillmar:/friends/']);
    assert.equal(second.code, 0, second.stderr);
    await onPage(shell.driver, '/friends/');
    // The callback page never ran: nothing went to the service with the code.
    const sent = api.requests.slice(before).filter((r) => JSON.stringify(r).includes('stolen-code'));
    assert.deepEqual(sent, []);
  });

  it('a lone link to the sign-in callback, or one with the page as host, loads no page', async () => {
    // A page load would drop this mark.
    await shell.driver.executeScript('window.__qmNoReload = true');
    const second = await secondStart(shell.dirs, ['quillmar:/auth/callback/?code=x', 'quillmar://sessions/']);
    assert.equal(second.code, 0, second.stderr);
    // Give the page time to act on the event, then check it stayed.
    await new Promise((r) => setTimeout(r, 2000));
    assert.ok((await pathOf(shell.driver)).startsWith('/friends/'));
    assert.equal(await shell.driver.executeScript('return window.__qmNoReload === true'), true);
  });

  it('a link to the page shown is settled: a later page load does not follow it', async () => {
    const second = await secondStart(shell.dirs, ['quillmar:/friends/']);
    assert.equal(second.code, 0, second.stderr);
    await new Promise((r) => setTimeout(r, 1500));
    assert.ok((await pathOf(shell.driver)).startsWith('/friends/'));
    // A full page load elsewhere: its page reads the current links again.
    await shell.driver.executeScript("location.replace('/games/')");
    await onPage(shell.driver, '/games/');
    await new Promise((r) => setTimeout(r, 2000));
    assert.ok((await pathOf(shell.driver)).startsWith('/games/'), `bounced to ${await pathOf(shell.driver)}`);
  });
});

// Last: these restart the program.
describe('deep links given to a cold start', () => {
  // The boot page decides where a signed-in user goes while the link is read: the link must
  // win every time, not most times.
  it('reach the linked page on every one of 20 cold starts', async () => {
    const landed = [];
    for (let i = 0; i < 20; i += 1) {
      const driver = await shell.restart({ args: ['quillmar:/sessions/'] });
      const path = await eventually(async () => {
        const p = await pathOf(driver);
        return p.startsWith('/sessions/') || p.startsWith('/dashboard/') ? p : null;
      }, 'a launcher page', 15_000);
      landed.push(path);
    }
    assert.deepEqual(landed.filter((p) => !p.startsWith('/sessions/')), [], `landed on ${landed.join(' ')}`);
  });

  // Why a link is handed out once: the linked page sends a signed-out user to sign-in, which
  // must not find the link again and send the user back, for ever.
  it('take a signed-out user to sign-in, where they stay', async () => {
    await invokeShell(shell.driver, 'auth_clear_token');
    const driver = await shell.restart({ args: ['quillmar:/sessions/'] });
    await onPage(driver, '/login/');
    await new Promise((r) => setTimeout(r, 2000));
    assert.ok((await pathOf(driver)).startsWith('/login/'), `went on to ${await pathOf(driver)}`);
  });
});
