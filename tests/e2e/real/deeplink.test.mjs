// Deep links on the real program: a second start of the program with a quillmar: link, on the
// same user data and runtime folder, hands its command line to the running program, whose
// window then shows that page; a link to the sign-in callback is never followed.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { describe, it } from 'node:test';

import { buildDir } from '../lib/deps.mjs';
import { eventually, signedInShellForSuite } from '../lib/real-wait.mjs';

const USER = { id: 'u-e2e-links', email: 'ana@example.com', displayName: 'Ana Lima', avatarUrl: null, createdAt: '2026-01-01T00:00:00Z' };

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

// Signed in, so the launcher's pages stay where a link leads instead of going to sign-in.
const suite = signedInShellForSuite(USER);

describe('deep links given to a second start', () => {
  it('bring the running window to the linked page, and the second start ends', async () => {
    const second = await secondStart(suite.shell.dirs, ['quillmar:/sessions/']);
    assert.equal(second.code, 0, `the second start ended with ${second.code ?? second.signal}: ${second.stderr}`);
    await onPage(suite.shell.driver, '/sessions/');
    // Still the one window of the first program, signed in.
    assert.equal(await suite.shell.driver.executeScript('return window.__QUILLMAR__ && window.__QUILLMAR__.isShell === true'), true);
  });

  it('skip a link to the sign-in callback and follow the next usable one', async () => {
    const before = suite.api.requests.length;
    const second = await secondStart(suite.shell.dirs, ['quillmar:/auth/callback/?code=stolen-code', 'quillmar:/friends/']);
    assert.equal(second.code, 0, second.stderr);
    await onPage(suite.shell.driver, '/friends/');
    // The callback page never ran: nothing went to the service with the code.
    const sent = suite.api.requests.slice(before).filter((r) => JSON.stringify(r).includes('stolen-code'));
    assert.deepEqual(sent, []);
  });

  it('a lone link to the sign-in callback, or one with the page as host, loads no page', async () => {
    // A page load would drop this mark.
    await suite.shell.driver.executeScript('window.__qmNoReload = true');
    const second = await secondStart(suite.shell.dirs, ['quillmar:/auth/callback/?code=x', 'quillmar://sessions/']);
    assert.equal(second.code, 0, second.stderr);
    // Give the page time to act on the event, then check it stayed.
    await new Promise((r) => setTimeout(r, 2000));
    assert.ok((await pathOf(suite.shell.driver)).startsWith('/friends/'));
    assert.equal(await suite.shell.driver.executeScript('return window.__qmNoReload === true'), true);
  });

  it('a link to the page shown is settled: a later page load does not follow it', async () => {
    const second = await secondStart(suite.shell.dirs, ['quillmar:/friends/']);
    assert.equal(second.code, 0, second.stderr);
    await new Promise((r) => setTimeout(r, 1500));
    assert.ok((await pathOf(suite.shell.driver)).startsWith('/friends/'));
    // A full page load elsewhere: its page reads the current links again.
    await suite.shell.driver.executeScript("location.replace('/games/')");
    await onPage(suite.shell.driver, '/games/');
    await new Promise((r) => setTimeout(r, 2000));
    assert.ok((await pathOf(suite.shell.driver)).startsWith('/games/'), `bounced to ${await pathOf(suite.shell.driver)}`);
  });
});
