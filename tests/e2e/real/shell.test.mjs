// The real shell program under Xvfb: it starts, shows the boot page, and the page's
// diagnostics records land in the shell's own log files.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { describe, it } from 'node:test';

import { eventually, shellForSuite } from '../lib/real-wait.mjs';

const suite = shellForSuite();

async function logRecords(file) {
  try {
    const text = await readFile(join(suite.shell.logsDir, file), 'utf8');
    return text.split('\n').filter(Boolean).map((l) => JSON.parse(l));
  } catch (e) {
    if (e.code === 'ENOENT') return [];
    throw e;
  }
}

describe('real shell', () => {
  it('starts on the boot page and, with no session, goes on to sign-in', async () => {
    const { driver } = suite.shell;
    const url = await eventually(async () => {
      const u = await driver.getCurrentUrl();
      return u.includes('/login/') ? u : null;
    }, 'the sign-in page');
    assert.match(url, /^quillmar-app:\/\/localhost\/login\/index\.html$/);
    assert.equal(await driver.getTitle(), 'Quillmar');
    assert.equal(await driver.executeScript('return window.__QUILLMAR__ && window.__QUILLMAR__.isShell === true'), true);
    // Two pages loaded: the boot page, which the shell opens first, and the sign-in page.
    const ready = await eventually(async () => {
      const r = (await logRecords('app.log')).filter((x) => x.event === 'webview_dom_ready');
      return r.length >= 2 ? r : null;
    }, 'two webview_dom_ready records');
    const bootHtml = await driver.executeScript('return fetch("/").then((r) => r.text())');
    assert.ok(bootHtml.includes('Starting Quillmar…'));
    assert.equal(ready[0].module, 'ui.startup');
    assert.equal(ready[0].level, 'INFO');
  });

  it('writes the page records into app.log with the shell stamp, redacted', async () => {
    const { driver } = suite.shell;
    const ok = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      window.__QUILLMAR__.invoke('diag_log', { record: {
        level: 'WARN', module: 'ui.e2e', event: 'e2e_probe', errorCode: 'QM-UI-E2E-001',
        context: { email: 'ana@example.com', note: 'sent with Bearer abc.def', n: 3 } } })
        .then((v) => done({ value: v }), (e) => done({ error: String(e) }));`);
    assert.deepEqual(ok, { value: null });
    const rec = await eventually(
      async () => (await logRecords('app.log')).find((x) => x.event === 'e2e_probe'),
      'the probe record in app.log',
    );
    assert.deepEqual(Object.keys(rec), [
      'timestamp', 'level', 'module', 'event', 'correlation_id', 'app_version', 'environment', 'platform', 'error_code', 'context',
    ]);
    assert.equal(rec.level, 'WARN');
    assert.equal(rec.error_code, 'QM-UI-E2E-001');
    assert.deepEqual(rec.context, { email: '[REDACTED]', n: 3, note: 'sent with Bearer [REDACTED]' });
    const startup = await logRecords('startup.log');
    assert.ok(startup.some((x) => x.event === 'webview_dom_ready'), 'ui.startup records go to startup.log too');
    assert.ok((await logRecords('error.log')).some((x) => x.event === 'e2e_probe'), 'warnings go to error.log too');
    const correlation = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      window.__QUILLMAR__.invoke('diag_get_correlation_id').then(done, (e) => done(String(e)));`);
    assert.equal(rec.correlation_id, correlation);
  });

  it('rejects a record without its required members and writes nothing for it', async () => {
    const { driver } = suite.shell;
    const res = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      window.__QUILLMAR__.invoke('diag_log', { record: { level: 'INFO', event: 'e2e_no_module' } })
        .then((v) => done({ value: v }), (e) => done({ error: String(e) }));`);
    assert.ok(res.error, 'the shell rejects it');
    await new Promise((r) => setTimeout(r, 300));
    assert.equal((await logRecords('app.log')).some((x) => x.event === 'e2e_no_module'), false);
  });
});
