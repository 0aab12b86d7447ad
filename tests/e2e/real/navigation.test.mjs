// The main window on the real program keeps to the app's own pages: a link or a new window
// elsewhere that the user clicked goes to the system browser (here a stand-in for xdg-open on PATH
// that records its argument), a mailto: link to the mail program the same way, a script's
// navigation elsewhere goes nowhere, and whatever the page does, the window ends on an app page
// with the bridge; no foreign page ever gets the bridge or an event, and no app page shows in a
// frame. Every page the window can show, the not-found page and unknown paths too, has the title bar.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmod, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { buildDir, requireDep } from '../lib/deps.mjs';
import { startFakeApi } from '../lib/fake-api.mjs';
import { e2eApiPort, startShellProgram } from '../lib/shell-program.mjs';
import { eventually, onPage } from '../lib/real-wait.mjs';

const { By } = requireDep('selenium-webdriver');

// A foreign page that tells its server what it could reach: the bridge, or events the shell
// sends (caught with a bridge of its own when the shell gave it none).
const FOREIGN_PAGE = `<!doctype html><title>foreign</title><p>foreign page</p><script>
  const report = (what) => fetch('/report?' + new URLSearchParams({ what }), { method: 'POST' });
  const q = window.__QUILLMAR__;
  if (q) {
    report('bridge');
    q.listen('deep-link://new-url', (e) => report('event ' + JSON.stringify(e.payload)));
  } else {
    window.__QUILLMAR__ = { __emit: (m) => report('event ' + m) };
  }
  report('loaded');
</script>`;

let api;
let shell;
let foreign;
let foreignUrl;
let standIn;
const reports = [];
const requested = []; // paths the foreign server was asked for

before(async () => {
  api = await startFakeApi({ port: e2eApiPort });
  foreign = createServer((req, res) => {
    const u = new URL(req.url, 'http://127.0.0.1');
    if (u.pathname === '/report') reports.push(u.searchParams.get('what'));
    else requested.push(u.pathname);
    if (u.pathname.startsWith('/to-app')) {
      // A foreign answer that sends the window to an app page.
      res.writeHead(302, { location: 'quillmar-app://localhost/register/' });
      res.end();
      return;
    }
    res.writeHead(200, { 'content-type': 'text/html' });
    res.end(u.pathname === '/report' ? '' : FOREIGN_PAGE);
  });
  await new Promise((r) => foreign.listen(0, '127.0.0.1', r));
  foreignUrl = `http://127.0.0.1:${foreign.address().port}`;

  const bin = await mkdtemp(join(process.env.QM_TEST_TMP || tmpdir(), 'qm-opener-'));
  standIn = { bin, log: join(bin, 'opened') };
  await writeFile(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${standIn.log}'\n`);
  await chmod(join(bin, 'xdg-open'), 0o755);
  shell = await startShellProgram({ env: { PATH: `${bin}:${process.env.PATH}` } });
  await onPage(shell.driver, '/login/');
});

after(async () => {
  await shell?.stop();
  await api?.stop();
  await new Promise((r) => (foreign ? foreign.close(r) : r()));
  if (standIn) await rm(standIn.bin, { recursive: true, force: true });
});

async function opened() {
  try {
    return (await readFile(standIn.log, 'utf8')).split('\n').filter(Boolean);
  } catch (e) {
    if (e.code === 'ENOENT') return [];
    throw e;
  }
}

/** A second start with these arguments, on the running program's folders: it hands them over. */
function secondStart(args) {
  const env = { ...process.env, ...shell.dirs };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  delete env.DBUS_SESSION_BUS_ADDRESS;
  const child = spawn(join(buildDir, 'quillmar'), args, { env, stdio: 'ignore' });
  return new Promise((resolve) => {
    const timer = setTimeout(() => child.kill('SIGKILL'), 30_000);
    child.once('exit', (code) => {
      clearTimeout(timer);
      resolve(code);
    });
  });
}

const currentUrl = () => shell.driver.getCurrentUrl();

/** The window shows the app page at `path` with the bridge on it. */
async function onTheAppWithTheBridge(path) {
  await eventually(async () => {
    const url = await currentUrl();
    if (!url.startsWith(`quillmar-app://localhost${path}`)) return false;
    return shell.driver.executeScript('return window.__QUILLMAR__?.isShell === true').catch(() => false);
  }, `the app page ${path} with the bridge`, 10_000);
}

// A link the user clicks: on top of the page, so the driver's click reaches it.
const addLink = (url, target) => `
  const a = document.createElement('a');
  a.id = 'qm-out'; a.href = ${JSON.stringify(url)}; a.textContent = 'elsewhere';
  ${target ? `a.target = ${JSON.stringify(target)};` : ''}
  a.style.cssText = 'position:fixed;top:80px;left:20px;z-index:2147483647;padding:8px;background:#fff;color:#000';
  document.getElementById('qm-out')?.remove();
  document.body.append(a);`;

describe('the main window keeps to the app', () => {
  const click = (target) => async (url) => {
    await shell.driver.executeScript(addLink(url, target));
    await shell.driver.findElement(By.id('qm-out')).click();
  };
  for (const [name, path, act] of [
    ['a link', '/a-link', click(null)],
    ['a link to a new window', '/a-new-window', click('_blank')],
    ['a link to a page that redirects to the app', '/to-app', click(null)],
  ]) {
    it(`hands ${name} to a loopback page to the system browser and stays on the app`, async () => {
      const target = `${foreignUrl}${path}?x=1`;
      await act(target);
      await eventually(async () => (await opened()).includes(target), `the browser stand-in opening ${target}`, 10_000);
      // The window's page was not replaced: it is still the app's sign-in page.
      await new Promise((r) => setTimeout(r, 500));
      await onTheAppWithTheBridge('/login/');
      // The window itself never asked the foreign server: the browser does that.
      assert.deepEqual(requested, []);
    });
  }

  // What a page's script does on its own (no click or key press just before) never leaves the
  // window and reaches neither the browser nor the foreign server.
  for (const [name, path, script] of [
    ['a script', '/a-script', (url) => `location.assign(${JSON.stringify(url)})`],
    ['a script sent to a page that redirects to the app', '/to-app-by-script', (url) => `location.assign(${JSON.stringify(url)})`],
    ['a script opening a new window', '/a-script-window', (url) => `window.open(${JSON.stringify(url)})`],
  ]) {
    it(`keeps ${name} to a loopback page from leaving and from the system browser`, async () => {
      const before = await opened();
      await shell.driver.executeScript(script(`${foreignUrl}${path}?x=1`));
      await new Promise((r) => setTimeout(r, 1500));
      assert.deepEqual(await opened(), before);
      assert.deepEqual(requested, []);
      await onTheAppWithTheBridge('/login/');
    });
  }

  it('comes back to the last app page when a script shows about:blank', async () => {
    await shell.driver.executeScript(`location.assign('about:blank')`);
    await onTheAppWithTheBridge('/login/');
  });

  it('hands a click on a mailto: link to the mail program and keeps the page', async () => {
    const mail = 'mailto:support@quillmar.test?subject=Bug%20report';
    await shell.driver.executeScript(addLink(mail, null));
    await shell.driver.findElement(By.id('qm-out')).click();
    await eventually(async () => (await opened()).includes(mail), `the stand-in opening ${mail}`, 10_000);
    await new Promise((r) => setTimeout(r, 500));
    await onTheAppWithTheBridge('/login/');
    // The page it kept is the live one: the link added to it is still there.
    assert.equal(await shell.driver.executeScript(`return document.getElementById('qm-out') !== null`), true);
  });

  it('shows no app page in a frame, not even inside an app page', async () => {
    const framed = await shell.driver.executeAsyncScript(`
      const done = arguments[0];
      const f = document.createElement('iframe');
      f.src = '/register/';
      document.body.append(f);
      setTimeout(() => {
        let shown;
        try { shown = f.contentDocument?.querySelector('[data-page], form') ? 'rendered' : 'empty'; }
        catch (e) { shown = 'unreadable'; }
        f.remove();
        done(shown);
      }, 3000);`);
    assert.notEqual(framed, 'rendered');
    await onTheAppWithTheBridge('/login/');
  });

  it('no foreign page got the bridge or an event, also when a link is handed over', async () => {
    assert.equal(await secondStart(['quillmar:/dashboard/']), 0);
    await new Promise((r) => setTimeout(r, 1500));
    assert.deepEqual(reports, []);
  });

  it('still follows a deep link after all this', async () => {
    // Signed out, a launcher page sends the window back to sign-in: the link's page load drops the mark.
    await shell.driver.executeScript('window.__qmMark = true');
    assert.equal(await secondStart(['quillmar:/sessions/']), 0);
    await eventually(
      async () => (await shell.driver.executeScript('return window.__qmMark !== true').catch(() => false)),
      'the page load of the deep link',
      10_000,
    );
    await onTheAppWithTheBridge('/login/');
  });
});

describe('every page has the title bar', () => {
  for (const [path, what] of [
    ['/404/', 'the not-found page'],
    ['/404.html', 'the not-found page'],
    ['/no/such/page/', 'an unknown path'],
  ]) {
    it(`${what} at ${path} shows the not-found page with the title bar and a way on`, async () => {
      await shell.driver.executeScript(`location.replace(${JSON.stringify(path)})`);
      await onPage(shell.driver, path);
      const found = await eventually(
        async () => (await shell.driver.findElements(By.css('.title-bar .window-controls')))[0],
        `the title bar at ${path}`,
      );
      assert.ok(found);
      assert.equal((await shell.driver.findElements(By.css('.not-found'))).length, 1);
      const home = await shell.driver.findElement(By.css('.not-found__home'));
      await home.click();
      // Signed out, the way on leads through the boot page to sign-in.
      await onPage(shell.driver, '/login/');
    });
  }
});
