#!/usr/bin/env node
// A large library in the page, run by hand (not in CI). For each library size the service holds
// that many games and the shell's offline copy the same list; loads of the dashboard are measured
// from navigation start: when the first game card shows, the longest gap in a 20 ms page timer
// before it and in the first 15 s, when the page settles (the last DOM change before 500 ms
// without one, once a card has shown) and how many game cards it holds then, how often the page
// read and wrote the offline copy, and memory at the end. Once with the service answering, once
// with it unreachable; medians of a few loads.
//   node tests/e2e/bench/large-library.mjs browser [sizes] [runs]
//       headless Chromium with the recording fake of the shell bridge (needs build/); memory is
//       the page's JavaScript heap. The fake hands every call's arguments to the test, which
//       costs the page time of its own with a large write: the real program's figures are the ones
//       to quote
//   QM_BUILD_DIR=build-e2e node tests/e2e/bench/large-library.mjs real [sizes] [runs]
//       the program under Xvfb (build-e2e, as scripts/test.d/webui-e2e-real makes it); memory is
//       the resident size of its web process, and reads and writes are counted in its log
// Sizes are separated by commas (default 100,5000,20000: the first shows what any load costs);
// runs default to 3.
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';

import { launchBrowser, waitFor } from '../lib/browser.mjs';
import { startFakeApi } from '../lib/fake-api.mjs';
import { libraryEntry } from '../lib/library-entry.mjs';

const [mode = 'browser', sizesArg = '100,5000,20000', runsArg = '3'] = process.argv.slice(2);
if (mode !== 'browser' && mode !== 'real') {
  console.error('usage: large-library.mjs browser|real [sizes] [runs]');
  process.exit(2);
}
const sizes = sizesArg.split(',').map(Number);
const runs = Number(runsArg);

/** `n` games of about 530 bytes each (12 MB as the shell answers 20,000), one in ten with a detected executable (the dashboard shows those). */
function library(n) {
  return Array.from({ length: n }, (_, i) => {
    const tag = String(i).padStart(5, '0');
    const exe = i % 10 === 0 ? `C:\\Games\\g${tag}\\game.exe` : null;
    return libraryEntry(tag, `Game ${tag} of a long library`, { kind: 'STEAM', executablePath: exe }, {
      steamAppId: 100000 + i,
      genre: `${['Action', 'RPG', 'Strategy'][i % 3]}, Indie`,
      developers: `Studio ${i % 97}`,
      publishers: `Publisher ${i % 13}`,
      releaseDate: `2019-05-0${1 + (i % 9)}`,
      playtimeMinutes: i % 500,
      playtime2WeeksMinutes: i % 7 === 0 ? 30 : 0,
      lastLaunchedAt: i % 50 === 0 ? new Date(Date.UTC(2026, 0, 1) - i * 60_000).toISOString() : null,
    });
  });
}

const CARD = '.launcher__frame:not(.launcher__frame--hidden) [data-testid="recent-card"]';
/** How long a load is watched for gaps in the page timer (the whole library comes meanwhile). */
const WATCH_MS = 15_000;

// Installed at page start (browser) or as soon as the driver hands the page over (real). The page
// has settled at the last DOM change before 500 ms without one, once the first card has shown.
const PAGE_PROBE = `(() => {
  if (window.__qmBench) return;
  const b = (window.__qmBench = { gap: 0, gapToCard: 0, firstCard: null, lastChange: null, settled: null, cards: null, installed: performance.now() });
  const card = () => b.firstCard === null && document.querySelector(${JSON.stringify(CARD)}) && (b.firstCard = performance.now());
  let last = performance.now();
  setInterval(() => {
    const now = performance.now();
    b.gap = Math.max(b.gap, now - last);
    if (b.firstCard === null) b.gapToCard = b.gap;
    last = now;
    card();
    if (b.firstCard !== null && b.settled === null && now - (b.lastChange ?? 0) >= 500) {
      b.settled = b.lastChange ?? b.firstCard;
      b.cards = document.querySelectorAll('[data-testid="game-card"], [data-testid="recent-card"]').length;
    }
  }, 20);
  new MutationObserver(() => {
    b.lastChange = performance.now();
    card();
  }).observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
})();`;

const PAGE_RESULT = `
  const b = window.__qmBench;
  if (!b || b.settled === null || performance.now() < ${WATCH_MS}) return null;
  return {
    firstCard: Math.round(b.firstCard),
    installed: Math.round(b.installed),
    gapToCard: Math.round(b.gapToCard),
    gap: Math.round(b.gap),
    settled: Math.round(b.settled),
    cards: b.cards,
    heapMiB: performance.memory ? Math.round(performance.memory.usedJSHeapSize / 1048576) : null,
  };`;

const USER = (n) => ({ id: `bench-${n}`, email: `bench-${n}@example.test`, displayName: 'Bench', avatarUrl: null, createdAt: '2026-01-01T00:00:00Z' });

function serve(api, games, user) {
  api.reset();
  api.answer('GET', '/auth/me', { body: user });
  api.answer('GET', '/games', (req) => {
    const offset = Number(req.query.offset ?? 0);
    const limit = Number(req.query.limit ?? 48);
    return { body: games.slice(offset, offset + limit), headers: { 'x-library-total': String(games.length) } };
  });
}

const until = (fn, what) => waitFor(fn, what, 180_000);

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function summary(n, state, rows) {
  const m = (k) => (rows.every((r) => r[k] == null) ? '-' : median(rows.map((r) => r[k])));
  // A probe put in late (the real program, whose page starts before the driver can reach it) sees no gap before it.
  if (m('installed') > 500) console.warn(`${n} games, service ${state}: the probe started ${m('installed')} ms after navigation`);
  return {
    games: n,
    service: state,
    firstCardMs: m('firstCard'),
    gapToCardMs: m('gapToCard'),
    [`gapIn${WATCH_MS / 1000}sMs`]: m('gap'),
    settledMs: m('settled'),
    cards: m('cards'),
    reads: m('reads'),
    writes: m('writes'),
    memoryMiB: m('memory'),
  };
}

async function browserMode() {
  const { mkdtemp, rm, writeFile } = await import('node:fs/promises');
  const { tmpdir } = await import('node:os');
  const { buildUi } = await import('../lib/build-ui.mjs');
  const { startPageServer } = await import('../lib/page-server.mjs');
  const { ACCESS, REFRESH } = await import('../lib/ui-suite.mjs');
  const api = await startFakeApi({ lifetimeMs: 3_600_000, maxRequests: 1_000_000 });
  const outDir = await mkdtemp(join(process.env.QM_TEST_TMP || tmpdir(), 'qm-bench-library-'));
  let site;
  let browser;
  const out = [];
  try {
    buildUi(outDir, api.url);
    site = await startPageServer({ root: outDir });
    browser = await launchBrowser();
    for (const n of sizes) {
      const games = library(n);
      const storedFile = `stored-library-${n}.json`;
      await writeFile(join(outDir, storedFile), JSON.stringify(games.map((g) => JSON.stringify(g))));
      const user = { ...USER(n), id: 'u-1' };
      for (const state of ['answering', 'unreachable']) {
        const rows = [];
        for (let i = 0; i < runs; i++) {
          serve(api, games, user);
          const { page, calls } = await browser.newPage({
            answers: {
              auth_get_token: { value: ACCESS },
              auth_get_refresh_token: { value: REFRESH },
              offline_switch_user: { value: null },
              offline_set_library: { value: null },
              offline_telemetry_queue_status: { value: { pending: 0, oldestPendingAgeMs: null } },
              offline_get_pending_telemetry: { value: [] },
              cache_game_artwork: { value: { coverPath: null, headerPath: null } },
              is_existing_file_path: { value: true },
              'plugin:updater|check': { value: null },
            },
          });
          await page.addInitScript((u) => {
            localStorage.setItem('quillmar_user_cache', JSON.stringify(u));
            localStorage.setItem(`quillmar.onboarding.step:${u.id}`, 'done');
          }, user);
          // The stored library is fetched and parsed when asked for, as the shell's bridge does with
          // its answer: put in the fake bridge's script, its megabytes would be parsed at page start.
          // A Steam game's executable is looked for as on a machine without Steam: not found, after
          // a turn of the event loop, as a call through the real bridge takes.
          await page.addInitScript((url) => {
            Object.defineProperty(window.__qmAnswers, 'offline_get_library', {
              get: () => ({ value: fetch(url).then((r) => r.text()).then((t) => JSON.parse(t)) }),
            });
            Object.defineProperty(window.__qmAnswers, 'resolve_steam_app_executable', {
              get: () => ({ value: new Promise((resolve) => setTimeout(() => resolve(null), 0)) }),
            });
          }, `/${storedFile}`);
          await page.addInitScript({ content: PAGE_PROBE });
          if (state === 'unreachable') await page.route(`${api.url}/**`, (route) => route.abort('connectionrefused'));
          await page.goto(`${site.url}/dashboard/index.html`);
          const r = await until(() => page.evaluate(`(() => {${PAGE_RESULT}})()`), 'the dashboard to settle');
          const count = (cmd) => calls.filter((c) => c.cmd === cmd).length;
          rows.push({ ...r, reads: count('offline_get_library'), writes: count('offline_set_library'), memory: r.heapMiB });
          await page.close();
        }
        out.push(summary(n, state, rows));
      }
    }
  } finally {
    await browser?.close();
    await site?.stop();
    await api.stop();
    await rm(outDir, { recursive: true, force: true });
  }
  return out;
}

/** Resident MiB of the program's web process (the page), found in the driver's process group. */
function webProcessMiB(groupId) {
  let best = null;
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(fields[2]) !== groupId) continue;
      if (!/WebKitWebProces/.test(stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')))) continue;
      const kb = Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0);
      best = Math.max(best ?? 0, Math.round(kb / 1024));
    } catch {
      /* gone meanwhile */
    }
  }
  return best;
}

/** How many calls of `cmd` the program has logged so far (a slow one goes to more than one file). */
function loggedCalls(logsDir, cmd) {
  const calls = new Set();
  const needle = `"cmd":"${cmd}"`;
  for (const name of readdirSync(logsDir).filter((f) => f.endsWith('.log'))) {
    for (const line of readFileSync(join(logsDir, name), 'utf8').split('\n')) if (line.includes(needle) && line.includes('"shell.ipc"')) calls.add(line);
  }
  return calls.size;
}

async function realMode() {
  const { e2eApiPort, invokeShell, startShellProgram } = await import('../lib/shell-program.mjs');
  const { accessTokenFor, onPage } = await import('../lib/real-wait.mjs');
  let api = await startFakeApi({ port: e2eApiPort, lifetimeMs: 3_600_000, maxRequests: 1_000_000 });
  const shell = await startShellProgram();
  const out = [];
  try {
    const driver = shell.driver;
    const start = await onPage(driver, '/login/');
    const origin = start.slice(0, start.indexOf('/login/'));
    const load = async () => {
      const before = ['offline_get_library', 'offline_set_library'].map((c) => loggedCalls(shell.logsDir, c));
      await driver.get(`${origin}/dashboard/`);
      await driver.executeScript(PAGE_PROBE);
      const r = await until(() => driver.executeScript(PAGE_RESULT), 'the dashboard to settle');
      const [reads, writes] = ['offline_get_library', 'offline_set_library'].map((c, i) => loggedCalls(shell.logsDir, c) - before[i]);
      return { ...r, reads, writes, memory: webProcessMiB(shell.groupId) };
    };
    for (const n of sizes) {
      const games = library(n);
      const user = USER(n);
      serve(api, games, user);
      await driver.get(`${origin}/login/`);
      await invokeShell(driver, 'auth_set_refresh_token', { token: `refresh-token-bench-${n}-0123456789` });
      await invokeShell(driver, 'auth_set_token', { token: accessTokenFor(user.id) });
      // A first load stores the library in the shell; the loads measured start from that copy.
      await load();
      await until(async () => (await invokeShell(driver, 'offline_get_library')).length === n, 'the library in the shell');
      for (const state of ['answering', 'unreachable']) {
        if (state === 'unreachable') await api.stop();
        const rows = [];
        for (let i = 0; i < runs; i++) rows.push(await load());
        out.push(summary(n, state, rows));
      }
      api = await startFakeApi({ port: e2eApiPort, lifetimeMs: 3_600_000, maxRequests: 1_000_000 });
    }
  } finally {
    await shell.stop();
    await api.stop();
  }
  return out;
}

const rows = mode === 'browser' ? await browserMode() : await realMode();
console.log(`${mode}, medians of ${runs} loads of the dashboard`);
console.table(rows);
