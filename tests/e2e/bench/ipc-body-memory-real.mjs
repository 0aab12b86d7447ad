#!/usr/bin/env node
// Large command calls in the real program under Xvfb, run by hand (not in CI): the program's
// peak and settled memory (the UI process's VmHWM and VmRSS) around each call, and the order in
// which large and small calls of one lane ran.
//   QM_E2E_API_PORT=1 QM_BUILD_DIR=<build> node tests/e2e/bench/ipc-body-memory-real.mjs
// (the fake service is not used: any port will do). Cases:
// - a library save of N entries of about 2 KB each (the shape of the service's entries), as the
//   page sends it: one text of entries, each entry's JSON quoted in it;
// - a call of as many small values as fit in its size (a page's bug, or a hostile page);
// - four calls of 32 MiB sent at once;
// - three 32 MiB telemetry reads, a 24 MiB library save for user A and a switch to user B, sent
//   without waiting: which reply came first, and whether B's store got A's entries.
import { readFileSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';

import { invokeShell, startShellProgram } from '../lib/shell-program.mjs';

const MiB = 1024 * 1024;

function programPid(groupId) {
  const out = execFileSync('ps', ['-o', 'pid=,comm=', '-g', String(groupId)], { encoding: 'utf8' });
  const line = out.split('\n').find((l) => /\squillmar$/.test(l));
  if (!line) throw new Error(`no quillmar process in group ${groupId}:\n${out}`);
  return Number(line.trim().split(/\s+/)[0]);
}

function memory(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const kb = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(status)[1]);
  return { hwm: kb('VmHWM') / 1024, rss: kb('VmRSS') / 1024 };
}

// The page's side: builds its arguments there (nothing large crosses the driver) and calls.
const PAGE = `
const done = arguments[arguments.length - 1];
const [kind, size] = [arguments[0], arguments[1]];
const q = window.__QUILLMAR__;
const entry = (i) => ({
  userGameId: 'ug-' + i, gameId: 'g-' + i, title: 'The Long Road Home: Definitive Edition ' + i,
  steamAppId: 400000 + i, epicCatalogId: 'ns0123456789abcdef:item' + i, gogProductId: null,
  coverUrl: 'https://cdn.example.com/steam/apps/' + i + '/library_600x900_2x.jpg?t=1715722799',
  headerUrl: 'https://cdn.example.com/steam/apps/' + i + '/header.jpg?t=1715722799',
  genre: 'Action, Indie, RPG', developers: 'Supergiant Games', publishers: 'Supergiant Games',
  description: 'A roguelike dungeon crawler where you defy the god of the dead. '.repeat(8),
  releaseDate: '2024-05-06T00:00:00.000Z', playtimeMinutes: i % 5000, lastLaunchedAt: null,
  steamStoreCategories: ['Single-player', 'Steam Achievements', 'Full controller support', 'Steam Cloud'].map((d) => ({ description: d })),
  launchSources: [{ id: 'ls-' + i, kind: 'STEAM', executablePath: 'C:\\\\Program Files (x86)\\\\Steam\\\\steamapps\\\\common\\\\Game ' + i + '\\\\game.exe', workingDir: null, launchArgs: null, isDefault: true, label: null }],
  defaultLaunchSourceId: 'ls-' + i, launchPreferenceRequired: false,
});
const library = (n) => JSON.stringify(Array.from({ length: n }, (_, i) => ({ userGameId: 'ug-' + i, gameId: 'g-' + i, dataJson: JSON.stringify(entry(i)) })));
const values = (mib) => { const a = []; for (let s = 0; s < mib * ${MiB}; s += 8) a.push({ a: 1 }); return a; };
const pad = (mib) => 'x'.repeat(mib * ${MiB});
const settle = (p) => p.then((v) => ({ ok: true, v }), (e) => ({ ok: false, e: String(e).slice(0, 200) }));
(async () => {
  const sent = (args) => ({ bodyMiB: +(JSON.stringify(args).length / ${MiB}).toFixed(1) });
  if (kind === 'library') {
    const args = { entriesJson: library(size) };
    return done([sent(args), await settle(q.invoke('offline_set_library', args))]);
  }
  if (kind === 'values') {
    const args = { limit: 1, pad: values(size) };
    return done([sent(args), await settle(q.invoke('offline_get_pending_telemetry', args))]);
  }
  if (kind === 'four') return done(await Promise.all([0, 1, 2, 3].map(() => settle(q.invoke('offline_get_pending_telemetry', { limit: 1, pad: pad(size) })))));
  if (kind === 'order') {
    const order = [];
    const tag = (name, p) => settle(p).then((r) => { order.push(name); return r; });
    const calls = [
      tag('telemetry 1', q.invoke('offline_get_pending_telemetry', { limit: 1, pad: pad(32) })),
      tag('telemetry 2', q.invoke('offline_get_pending_telemetry', { limit: 1, pad: pad(32) })),
      tag('telemetry 3', q.invoke('offline_get_pending_telemetry', { limit: 1, pad: pad(32) })),
      tag('library of A', q.invoke('offline_set_library', { entriesJson: library(size) })),
      tag('switch to B', q.invoke('offline_switch_user', { userId: 'user-b' })),
    ];
    const results = await Promise.all(calls);
    const inB = await q.invoke('offline_get_library', {});
    return done({ order, results: results.map((r) => r.ok || r.e), rowsInB: inB.length });
  }
  done({ error: 'unknown case ' + kind });
})();`;

const shell = await startShellProgram();
const rows = [];
try {
  const { driver } = shell;
  await driver.manage().setTimeouts({ script: 600_000 });
  const pid = programPid(shell.groupId);
  const run = async (label, kind, size) => {
    await invokeShell(driver, 'offline_switch_user', { userId: 'user-a' });
    await new Promise((r) => setTimeout(r, 1000));
    const before = memory(pid);
    writeFileSync(`/proc/${pid}/clear_refs`, '5'); // the peak starts again from now
    const result = await driver.executeAsyncScript(PAGE, kind, size);
    await new Promise((r) => setTimeout(r, 3000));
    const after = memory(pid);
    rows.push({ case: label, beforeMiB: before.rss.toFixed(0), peakMiB: after.hwm.toFixed(0), afterMiB: after.rss.toFixed(0), result: JSON.stringify(result).slice(0, 160) });
    console.log(rows.at(-1));
  };
  for (const n of [3000, 10000, 20000, 25000]) await run(`library save, ${n} entries`, 'library', n);
  for (const mib of [8, 32, 60]) await run(`${mib} MiB of small values`, 'values', mib);
  await run('four 32 MiB calls at once', 'four', 32);
  for (let round = 1; round <= 3; round++) await run(`order, round ${round}`, 'order', 10000);
} finally {
  await shell.stop();
}
console.table(rows);
