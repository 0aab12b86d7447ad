// The real shell under Xvfb, driven through WebKitWebDriver with selenium-webdriver. Everything
// runs with a temporary HOME; stop() ends the driver's whole process group by its pid.
import { spawn } from 'node:child_process';
import { readFileSync, realpathSync } from 'node:fs';
import { mkdir, mkdtemp, readFile, readdir, readlink, rm } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';

import { buildDir, requireDep } from './deps.mjs';

async function freePort() {
  const srv = createServer();
  await new Promise((r) => srv.listen(0, '127.0.0.1', r));
  const { port } = srv.address();
  await new Promise((r) => srv.close(r));
  return port;
}

async function waitForDriver(url, child, timeoutMs) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${child.exitCode}`);
    try {
      const res = await fetch(`${url}/status`);
      if (res.ok) return;
    } catch {
      /* not listening yet */
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('WebKitWebDriver did not start');
}

// The real-program build (scripts/test.d/webui-e2e-real) has its API base on this loopback port,
// which the runner passes on and keeps beside the build; its suites start the fake service there
// with startFakeApi({ port: e2eApiPort }).
function builtApiPort() {
  if (process.env.QM_E2E_API_PORT) return Number(process.env.QM_E2E_API_PORT);
  try {
    return Number(readFileSync(join(buildDir, 'e2e-api-port'), 'utf8').trim());
  } catch {
    throw new Error(`no ${join(buildDir, 'e2e-api-port')}: run the suite through scripts/test.d/webui-e2e-real`);
  }
}
export const e2eApiPort = builtApiPort();

/** Calls a shell command from the page, as the web UI does; its answer, or throws its error. */
export async function invokeShell(driver, cmd, args = {}) {
  const r = await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.__QUILLMAR__.invoke(arguments[0], arguments[1]).then((v) => done({ value: v }), (e) => done({ error: String(e) }));`,
    cmd,
    args,
  );
  if (r.error) throw new Error(`${cmd}: ${r.error}`);
  return r.value;
}

/**
 * The pids of the processes for which `wanted(fields, exe)` holds: `fields` are those of its stat
 * line after the command (state, ppid, pgrp, ...), `exe` the target of its exe link.
 */
async function pidsWhere(wanted) {
  const pids = [];
  for (const name of await readdir('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = await readFile(`/proc/${name}/stat`, 'utf8');
      if (wanted(stat.slice(stat.lastIndexOf(')') + 2).split(' '), await readlink(`/proc/${name}/exe`))) pids.push(Number(name));
    } catch {
      /* the process ended meanwhile */
    }
  }
  return pids;
}

/** The pids of the processes in process group `groupId` that run the program file `binary`. */
function programPids(groupId, binary) {
  const wanted = realpathSync(binary);
  return pidsWhere(([, , pgrp], exe) => Number(pgrp) === groupId && exe === wanted);
}

/**
 * `home`: start with an existing HOME (a restart of the program on the same user data); the
 * caller then owns that folder and removes it itself. Without it a fresh HOME is made, and
 * removed by stop(). `args`: further arguments of the program (a deep link, say).
 * restart({ args }) ends the program and starts it again under the same driver and display,
 * on the same user data: a cold start without the cost of a new driver.
 * `trayItem`: a panel's tray on the session bus (tests/e2e_support/tray_host.cpp) hosts the
 * program's icon, and pickTrayItem() picks the menu item of that label, as the user would.
 * programPid() answers the pid of the program the driver runs now, webProcessPid() that of the web
 * process showing its pages.
 */
export async function startShellProgram({ binary = join(buildDir, 'quillmar'), env = {}, home: givenHome, args = [], trayItem } = {}) {
  const home = givenHome ?? (await mkdtemp(join(process.env.QM_TEST_TMP || tmpdir(), 'qm-shell-home-')));
  const ownHome = givenHome === undefined;
  const dirs = {
    HOME: home,
    XDG_DATA_HOME: join(home, '.local/share'),
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_RUNTIME_DIR: join(home, 'runtime'),
  };
  for (const d of Object.values(dirs)) await mkdir(d, { recursive: true, mode: 0o700 });

  const port = await freePort();
  // No accessibility bus, and a session bus of our own: without one GTK autolaunches a bus
  // daemon that leaves the process group and outlives the test.
  const childEnv = { ...process.env, ...dirs, WEBKIT_DISABLE_COMPOSITING_MODE: '1', NO_AT_BRIDGE: '1', ...env };
  delete childEnv.DISPLAY;
  delete childEnv.WAYLAND_DISPLAY;
  delete childEnv.DBUS_SESSION_BUS_ADDRESS;
  // The program under test uses the machine's proxy settings as the user's copy would; its
  // fake service is on this machine, so no proxy of the test machine may come in between.
  for (const name of ['http_proxy', 'https_proxy', 'HTTP_PROXY', 'HTTPS_PROXY', 'no_proxy', 'NO_PROXY', 'all_proxy', 'ALL_PROXY']) {
    delete childEnv[name];
  }
  const trayStatus = join(home, 'tray-host.txt');
  const hosted = trayItem ? [join(buildDir, 'e2e_tray_host'), trayStatus, trayItem] : [];
  const driverProc = spawn('dbus-run-session', ['--', ...hosted, 'xvfb-run', '-a', 'WebKitWebDriver', `--port=${port}`], {
    env: childEnv,
    detached: true, // its own process group: stop() ends the driver, Xvfb and the shell together
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let driverLog = '';
  driverProc.stderr.on('data', (d) => {
    driverLog = (driverLog + d).slice(-8000);
  });
  const url = `http://127.0.0.1:${port}`;

  const stopGroup = async () => {
    if (driverProc.exitCode !== null || driverProc.signalCode !== null) return;
    const gone = new Promise((r) => driverProc.once('exit', r));
    try {
      process.kill(-driverProc.pid, 'SIGTERM');
    } catch {
      return;
    }
    const killer = setTimeout(() => {
      try {
        process.kill(-driverProc.pid, 'SIGKILL');
      } catch {
        /* already gone */
      }
    }, 3000);
    await gone;
    clearTimeout(killer);
  };

  const { Builder } = requireDep('selenium-webdriver');
  const openSession = (programArgs) =>
    new Builder()
      .usingServer(url)
      .withCapabilities({
        browserName: 'quillmar',
        'webkitgtk:browserOptions': { binary, args: ['--automation', ...programArgs] },
      })
      .build();

  let driver;
  try {
    await waitForDriver(url, driverProc, 20_000);
    driver = await openSession(args);
  } catch (e) {
    await stopGroup();
    if (ownHome) await rm(home, { recursive: true, force: true });
    throw new Error(`${e.message}\n--- driver output ---\n${driverLog}`);
  }

  const shell = {
    driver,
    home,
    dirs,
    // The process group of the driver, its Xvfb and the program (tests find the display by it).
    groupId: driverProc.pid,
    logsDir: join(dirs.XDG_DATA_HOME, 'Quillmar', 'logs'),
    driverLog: () => driverLog,
    async restart({ args: restartArgs = [] } = {}) {
      // A program that has ended by itself leaves a session that cannot be quit.
      await shell.driver.quit().catch(() => {});
      shell.driver = await openSession(restartArgs);
      return shell.driver;
    },
    async programPid() {
      const [pid] = await programPids(driverProc.pid, binary);
      return pid ?? null;
    },
    async webProcessPid() {
      const program = await shell.programPid();
      const [pid] = await pidsWhere(([, ppid], exe) => Number(ppid) === program && basename(exe) === 'WebKitWebProcess');
      return pid ?? null;
    },
    async pickTrayItem() {
      const lines = async () => (await readFile(trayStatus, 'utf8').catch(() => '')).split('\n').filter(Boolean);
      const hostPid = Number((await lines()).find((l) => l.startsWith('pid '))?.slice(4));
      if (!hostPid) throw new Error('no tray host runs: start the program with trayItem');
      const before = (await lines()).length;
      process.kill(hostPid, 'SIGUSR1');
      const done = async () => (await lines()).slice(before).find((l) => l.startsWith('clicked') || l.startsWith('click failed'));
      const end = Date.now() + 10_000;
      let line;
      while (!(line = await done()) && Date.now() < end) await new Promise((r) => setTimeout(r, 100));
      if (!line?.startsWith('clicked')) throw new Error(`the tray item was not picked: ${line ?? 'no answer'}`);
    },
    async stop() {
      try {
        await Promise.race([shell.driver.quit(), new Promise((r) => setTimeout(r, 10_000))]);
      } catch {
        /* the group is ended below either way */
      }
      await stopGroup();
      if (ownHome) await rm(home, { recursive: true, force: true });
    },
  };
  return shell;
}
