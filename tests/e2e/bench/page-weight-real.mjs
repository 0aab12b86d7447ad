#!/usr/bin/env node
// Page weight in the real program under Xvfb, run by hand (not in CI): for each page, the script
// bytes it loads (up front, and what its dynamic imports preload) and the time from navigation start to its first settled
// paint: the last DOM change before 500 ms without one, or the load event's end when the page
// was already still. Median of a few loads per page.
//   QM_E2E_API_PORT=<port> QM_BUILD_DIR=<build-e2e> node tests/e2e/bench/page-weight-real.mjs [runs]
import { startFakeApi } from '../lib/fake-api.mjs';
import { accessTokenFor, signInThroughForm, onPage } from '../lib/real-wait.mjs';
import { e2eApiPort, startShellProgram } from '../lib/shell-program.mjs';

const runs = Number(process.argv[2] || 3);
const SIGNED_OUT = ['/login/', '/register/', '/forgot-password/'];
const SIGNED_IN = ['/dashboard/', '/games/', '/friends/', '/sessions/', '/sessions/new/', '/account/'];

const MEASURE = `
const done = arguments[arguments.length - 1];
const nav = performance.getEntriesByType('navigation')[0];
let last = null;
const obs = new MutationObserver(() => { last = performance.now(); });
obs.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
let quietSince = performance.now();
const tick = () => {
  const now = performance.now();
  if (last !== null && last > quietSince) quietSince = last;
  if (now - quietSince < 500) return setTimeout(tick, 50);
  obs.disconnect();
  requestAnimationFrame(() => requestAnimationFrame(async () => {
    const settled = last ?? (nav ? nav.loadEventEnd : now);
    // The shell's own scheme gives no resource timings: the entry scripts and the module
    // preloads (the build adds one for each chunk a dynamic import loads) name the files.
    const tags = [...document.querySelectorAll('script[src], link[rel="modulepreload"]')];
    const urls = [...new Set(tags.map((e) => e.src || e.href).filter((u) => /\\.js(\\?|$)/.test(u)))];
    let bytes = 0;
    for (const u of urls) {
      try { bytes += (await (await fetch(u)).arrayBuffer()).byteLength; } catch {}
    }
    done({ settled: Math.round(settled), bytes, scripts: urls.length });
  }));
};
setTimeout(tick, 50);`;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function measure(driver, origin, path) {
  const rows = [];
  for (let i = 0; i < runs; i++) {
    await driver.get(origin + path);
    await onPage(driver, path);
    rows.push(await driver.executeAsyncScript(MEASURE));
  }
  return { path, kb: (median(rows.map((r) => r.bytes)) / 1024).toFixed(1), scripts: median(rows.map((r) => r.scripts)), ms: median(rows.map((r) => r.settled)) };
}

const user = { id: 'bench-user', email: 'bench@example.test', displayName: 'Bench', createdAt: '2026-01-01T00:00:00Z' };
const api = await startFakeApi({ port: e2eApiPort, lifetimeMs: 600_000, maxRequests: 50_000 });
const token = accessTokenFor(user.id);
api.answer('POST', '/auth/login', { body: { accessToken: token, refreshToken: `refresh-${user.id}-0123456789`, user } });
api.answer('GET', '/auth/me', (req) => (req.headers.authorization === `Bearer ${token}` ? { body: user } : { status: 401, body: {} }));
api.answer('GET', '/games', { body: [], headers: { 'x-library-total': '0' } });
const shell = await startShellProgram();
try {
  const driver = shell.driver;
  const start = await onPage(driver, '/login/');
  // The app's own scheme has no origin in the URL sense: everything before the path.
  const origin = start.slice(0, start.indexOf('/login/'));
  const out = [];
  for (const p of SIGNED_OUT) out.push(await measure(driver, origin, p));
  await driver.get(`${origin}/login/`);
  await signInThroughForm(driver, user.email);
  for (const p of SIGNED_IN) out.push(await measure(driver, origin, p));
  console.log('page                     script KB  files  settled ms');
  for (const r of out) console.log(`${r.path.padEnd(24)} ${r.kb.padStart(9)} ${String(r.scripts).padStart(6)} ${String(r.ms).padStart(11)}`);
} finally {
  await shell.stop();
  await api.stop();
}
