// The main window on the real program keeps to the app's own pages: a link or a new window
// elsewhere goes to the system browser (here a stand-in for xdg-open on PATH that records its
// argument), the window stays on the app, and no foreign page ever gets the bridge or an event.
// Every page the window can show, the not-found page and unknown paths too, has the title bar.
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

before(async () => {
  api = await startFakeApi({ port: e2eApiPort });
  foreign = createServer((req, res) => {
    const u = new URL(req.url, 'http://127.0.0.1');
    if (u.pathname === '/report') reports.push(u.searchParams.get('what'));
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

// A link the user clicks: on top of the page, so the driver's click reaches it.
const addLink = (url, target) => `
  const a = document.createElement('a');
  a.id = 'qm-out'; a.href = ${JSON.stringify(url)}; a.textContent = 'elsewhere';
  ${target ? `a.target = ${JSON.stringify(target)};` : ''}
  a.style.cssText = 'position:fixed;top:80px;left:20px;z-index:2147483647;padding:8px;background:#fff;color:#000';
  document.getElementById('qm-out')?.remove();
  document.body.append(a);`;

describe('the main window keeps to the app', () => {
  for (const [name, act] of [
    ['a link', async (url) => {
      await shell.driver.executeScript(addLink(url, null));
      await shell.driver.findElement(By.id('qm-out')).click();
    }],
    ['a link to a new window', async (url) => {
      await shell.driver.executeScript(addLink(url, '_blank'));
      await shell.driver.findElement(By.id('qm-out')).click();
    }],
    ['a script', (url) => shell.driver.executeScript(`location.assign(${JSON.stringify(url)})`)],
  ]) {
    it(`hands ${name} to a loopback page to the system browser and stays on the app`, async () => {
      const target = `${foreignUrl}/${name.replace(/ /g, '-')}?x=1`;
      await act(target);
      await eventually(async () => (await opened()).includes(target), `the browser stand-in opening ${target}`, 10_000);
      // The window's page was not replaced: it is still the app's sign-in page.
      await new Promise((r) => setTimeout(r, 500));
      assert.match(await currentUrl(), /^quillmar-app:\/\/localhost\/login\//);
      assert.equal(await shell.driver.executeScript('return window.__QUILLMAR__.isShell === true'), true);
    });
  }

  it('no foreign page got the bridge or an event, also when a link is handed over', async () => {
    assert.equal(await secondStart(['quillmar:/dashboard/']), 0);
    await new Promise((r) => setTimeout(r, 1500));
    assert.deepEqual(reports, []);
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
