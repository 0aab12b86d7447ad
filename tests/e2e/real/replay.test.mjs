// Play time queued while the service was away goes out as soon as a page starts signed in: the
// page replays the queue right after it has switched the shell's offline store to the user, and
// never reads the store before that.
import assert from 'node:assert/strict';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, it } from 'node:test';

import { startFakeApi } from '../lib/fake-api.mjs';
import { e2eApiPort, invokeShell as invoke, startShellProgram } from '../lib/shell-program.mjs';
import { accessTokenFor, eventually, onPage } from '../lib/real-wait.mjs';

const USER = { id: 'u-e2e-3', email: 'ana@example.com', displayName: 'Ana Lima', avatarUrl: null, createdAt: '2026-01-01T00:00:00Z' };
const REFRESH = 'refresh-token-e2e-0123456789';
const QUEUED = { sessionId: 'ps-away-1', userGameId: 'ug-away-1', source: 'STEAM', clientTimestamp: '2026-12-15T21:30:00.000Z' };
// Well inside the 60 s replay tick: only the replay after the switch can be this early.
const PROMPT_MS = 10_000;

function answerSignedIn(api, token) {
  api.answer('GET', '/auth/me', (req) => (req.headers.authorization === `Bearer ${token}` ? { body: USER } : { status: 401, body: {} }));
  api.answer('GET', '/games', { body: [], headers: { 'x-library-total': '0' } });
}

describe('queued play time on the real program', () => {
  it('goes to the service right after a start with a cached user, once the offline user is switched', async (t) => {
    let shell;
    const api = await startFakeApi({ port: e2eApiPort });
    const home = await mkdtemp(join(process.env.QM_TEST_TMP || tmpdir(), 'qm-e2e-replay-home-'));
    t.after(async () => {
      await shell?.stop();
      await api.stop();
      await rm(home, { recursive: true, force: true });
    });
    const token = accessTokenFor(USER.id);
    answerSignedIn(api, token);

    // Signed in (sealed tokens; the page's start-up check caches the user), with one row left in
    // the queue: the service has no batch endpoint yet, so the row stays pending.
    shell = await startShellProgram({ home });
    const { driver } = shell;
    await onPage(driver, '/login/');
    await invoke(driver, 'auth_set_refresh_token', { token: REFRESH });
    await invoke(driver, 'auth_set_token', { token });
    await driver.get('quillmar-app://localhost/dashboard/');
    await eventually(
      () => driver.executeScript(`return document.body.innerText.includes(arguments[0]) || null`, USER.displayName),
      'the signed-in user on the dashboard',
      60_000,
    );
    await invoke(driver, 'offline_switch_user', { userId: USER.id });
    await invoke(driver, 'offline_enqueue_telemetry', { eventType: 'end', payloadJson: JSON.stringify(QUEUED) });
    assert.equal((await invoke(driver, 'offline_telemetry_queue_status')).pending, 1);
    // The shell without an offline user, as when the program starts; then a fresh page, which
    // shows the cached user at once and checks the session with the service.
    await invoke(driver, 'offline_switch_user', { userId: null });
    api.answer('POST', '/telemetry/play-sessions/batch', (req) => ({ body: { processed: req.json?.events?.length ?? 0 } }));
    const started = Date.now();
    await driver.get('quillmar-app://localhost/dashboard/');
    const batch = await eventually(() => api.requestsTo('POST', '/telemetry/play-sessions/batch')[0], 'the queued row at the service', PROMPT_MS).catch(
      (e) => {
        throw new Error(`${e.message}; the service saw: ${api.requests.map((r) => `${r.method} ${r.path}`).join(', ')}`);
      },
    );
    assert.ok(Date.now() - started < PROMPT_MS);
    assert.deepEqual(batch.json, { events: [{ eventType: 'end', ...QUEUED }] });
    assert.match(batch.headers['x-idempotency-key'], /^offline-telemetry-batch-\d+$/);
    await eventually(async () => (await invoke(driver, 'offline_telemetry_queue_status')).pending === 0, 'the row marked synced');

    const log = await readFile(join(shell.logsDir, 'app.log'), 'utf8');
    assert.ok(log.includes('offline_user_switched'), 'the switch is in the log');
    assert.equal(log.includes('No active offline user'), false, 'nothing read the store before the switch');
  });
});
