// The real program keeps answering while a command works: a cheap command called from the page is
// answered within 150 ms while an art download waits for an image server that accepts and never
// answers, and while the diagnostics export packs large logs. A window whose main thread runs the
// command itself answers nothing until the command ends (the download waits 90 s for its time-out).
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { startFakeApi } from '../lib/fake-api.mjs';
import { e2eApiPort, startShellProgram } from '../lib/shell-program.mjs';
import { eventually } from '../lib/real-wait.mjs';

const CHEAP_REPLY_MS = 150;

let api;
let shell;
let home;
let hanging;

// An image server on 127.0.0.1 that takes every connection and never answers; closed after the suite.
async function startHangingServer() {
  const sockets = new Set();
  const server = createServer((socket) => {
    sockets.add(socket);
    socket.on('error', () => {});
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return {
    url: `http://127.0.0.1:${server.address().port}/cover.jpg`,
    connections: () => sockets.size,
    async stop() {
      for (const s of sockets) s.destroy();
      await new Promise((r) => server.close(r));
    },
  };
}

// Log-like lines, `bytes` of them, that differ enough that packing them takes real work.
function logText(bytes, seed) {
  const lines = [];
  let size = 0;
  for (let i = 0; size < bytes; i++) {
    const line = `{"timestamp":"2026-12-16T08:31:${10 + (i % 50)}.${100 + (i % 900)}Z","level":"DEBUG","module":"shell.ipc","event":"invoke_ok","correlation_id":"${seed * 7919 + i * 104729}","context":{"cmd":"offline_get_library","durationMs":${i % 97}}}\n`;
    lines.push(line);
    size += line.length;
  }
  return lines.join('').slice(0, bytes);
}

// Calls the cheap command `samples` times from the page, one after the other, while `slow` (a call
// already started in the page, kept on window.__slowCall) has not answered; each sample's time and
// whether the slow call was still running when the sample's reply came.
async function cheapCallsWhileSlowRuns(driver, samples) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const q = window.__QUILLMAR__;
     (async () => {
       const out = [];
       for (let i = 0; i < arguments[0]; i++) {
         const t = performance.now();
         await q.invoke('diag_get_correlation_id', {});
         out.push({ ms: performance.now() - t, during: !window.__slowCall.done });
         await new Promise((r) => setTimeout(r, 40));
       }
       done(out);
     })().catch((e) => done({ error: String(e) }));`,
    samples,
  );
}

// Starts `cmd` from the page without waiting for it; its end is marked on window.__slowCall.
async function startSlowCall(driver, cmd, args) {
  await driver.executeScript(
    `const call = { done: false, ms: null };
     const t = performance.now();
     window.__slowCall = call;
     window.__QUILLMAR__.invoke(arguments[0], arguments[1]).then(
       () => { call.done = true; call.ms = performance.now() - t; },
       (e) => { call.done = true; call.ms = performance.now() - t; call.error = String(e); });`,
    cmd,
    args,
  );
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

before(async () => {
  api = await startFakeApi({ port: e2eApiPort });
  hanging = await startHangingServer();
  home = await mkdtemp(join(process.env.QM_TEST_TMP || tmpdir(), 'qm-responsive-'));
  // Five logs of 10 MiB in the log folder for the export to pack.
  const logs = join(home, '.local/share/Quillmar/logs');
  await mkdir(logs, { recursive: true, mode: 0o700 });
  for (let i = 0; i < 5; i++) await writeFile(join(logs, `support-${i}.log`), logText(10 << 20, i), { mode: 0o600 });
  shell = await startShellProgram({ home });
  await eventually(async () => (await shell.driver.getCurrentUrl()).includes('/login/'), 'the sign-in page');
  await shell.driver.manage().setTimeouts({ script: 60_000 });
});

after(async () => {
  await shell?.stop();
  await hanging?.stop();
  await api?.stop();
  if (home) await rm(home, { recursive: true, force: true });
});

describe('a cheap command while a slow one runs', () => {
  it('is answered within 150 ms while an art download waits for a server that never answers', async (t) => {
    const { driver } = shell;
    await startSlowCall(driver, 'cache_game_artwork', { input: { gameId: 'g-hanging', coverUrl: hanging.url } });
    await eventually(() => hanging.connections() > 0, 'the download reaching the image server', 10_000);
    const samples = await cheapCallsWhileSlowRuns(driver, 7);
    assert.ok(Array.isArray(samples), JSON.stringify(samples));
    assert.ok(samples.every((s) => s.during), `the download ended early: ${JSON.stringify(samples)}`);
    const ms = samples.map((s) => s.ms);
    t.diagnostic(`cheap replies during the download: ${ms.map((m) => m.toFixed(1)).join(', ')} ms`);
    assert.ok(median(ms) < CHEAP_REPLY_MS, `the cheap command took ${ms.map((m) => m.toFixed(1)).join(', ')} ms`);
  });

  it('is answered within 150 ms while the export packs 50 MiB of logs', async (t) => {
    const { driver } = shell;
    await startSlowCall(driver, 'export_diagnostics_zip', { destination: null });
    const samples = await cheapCallsWhileSlowRuns(driver, 7);
    assert.ok(Array.isArray(samples), JSON.stringify(samples));
    const export_ = await eventually(
      () => driver.executeScript('return window.__slowCall.done ? window.__slowCall : null'),
      'the export',
      60_000,
    );
    assert.equal(export_.error, undefined, export_.error);
    const during = samples.filter((s) => s.during).map((s) => s.ms);
    t.diagnostic(`export ${export_.ms.toFixed(0)} ms; cheap replies: ${samples.map((s) => `${s.ms.toFixed(1)}${s.during ? '' : ' (after)'}`).join(', ')} ms`);
    assert.ok(during.length >= 3, `only ${during.length} calls came while the export ran (${export_.ms.toFixed(0)} ms): ${JSON.stringify(samples)}`);
    assert.ok(median(during) < CHEAP_REPLY_MS, `the cheap command took ${during.map((m) => m.toFixed(1)).join(', ')} ms`);
  });
});
