// Sign-in on the real program against the fake service: the tokens go to the shell's sealed
// store (never to the page's storage), and a restart on the same user data comes back signed in.
import assert from 'node:assert/strict';
import { mkdtemp, readFile, readdir, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { startFakeApi } from '../lib/fake-api.mjs';
import { e2eApiPort, invokeShell as invoke, startShellProgram } from '../lib/shell-program.mjs';
import { accessTokenFor, eventually, onPage, signInThroughForm } from '../lib/real-wait.mjs';

const USER = { id: 'u-e2e-1', email: 'ana@example.com', displayName: 'Ana Lima', avatarUrl: null, createdAt: '2026-01-01T00:00:00Z' };
const REFRESH = 'refresh-token-e2e-0123456789';

const accessToken = () => accessTokenFor(USER.id);

/** Everything the page keeps in its local and session storage, as one text. */
const pageStorage = (driver) =>
  driver.executeScript(`
    const out = {};
    for (const s of [localStorage, sessionStorage]) for (let i = 0; i < s.length; i++) out[s.key(i)] = s.getItem(s.key(i));
    return out;`);

let api;
let home;
let shell;

before(async () => {
  api = await startFakeApi({ port: e2eApiPort });
  home = await mkdtemp(join(process.env.QM_TEST_TMP || tmpdir(), 'qm-e2e-session-home-'));
});

after(async () => {
  await shell?.stop();
  await api?.stop();
  if (home) await rm(home, { recursive: true, force: true });
});

describe('sign-in on the real program', () => {
  it('keeps the tokens in the shell and comes back signed in after a restart', async () => {
    const token = accessToken();
    api.answer('POST', '/auth/login', { body: { accessToken: token, refreshToken: REFRESH, user: USER } });
    api.answer('GET', '/auth/me', (req) => (req.headers.authorization === `Bearer ${token}` ? { body: USER } : { status: 401, body: {} }));
    api.answer('GET', '/games', { body: [], headers: { 'x-library-total': '0' } });

    shell = await startShellProgram({ home });
    const { driver } = shell;
    await signInThroughForm(driver, USER.email);

    const [login] = api.requestsTo('POST', '/auth/login');
    assert.deepEqual(login.json, { email: USER.email, password: 'correct horse' });
    assert.equal(login.headers.authorization, undefined);

    // The shell holds both tokens, sealed: the files exist and neither holds the token text.
    assert.equal(await invoke(driver, 'auth_get_token'), token);
    assert.equal(await invoke(driver, 'auth_get_refresh_token'), REFRESH);
    const secrets = join(shell.dirs.XDG_DATA_HOME, 'Quillmar', 'secrets');
    const files = await readdir(secrets);
    for (const name of ['auth_jwt_v1.bin', 'auth_refresh_v1.bin']) {
      assert.ok(files.includes(name), `${name} in ${files.join(', ')}`);
      const sealed = await readFile(join(secrets, name));
      assert.equal(sealed.includes(token), false, `${name} does not hold the access token in the clear`);
      assert.equal(sealed.includes(REFRESH), false, `${name} does not hold the refresh token in the clear`);
    }
    // The page's own storage holds neither token (the user cache and the grace stamp may be there).
    const stored = JSON.stringify(await pageStorage(driver));
    assert.equal(stored.includes(token), false, 'no access token in the page storage');
    assert.equal(stored.includes(REFRESH), false, 'no refresh token in the page storage');

    // A restart of the program on the same user data: the bootstrap reads the tokens from the
    // shell and asks the service who is signed in.
    await shell.stop();
    shell = null;
    api.reset();
    api.answer('GET', '/auth/me', (req) => (req.headers.authorization === `Bearer ${token}` ? { body: USER } : { status: 401, body: {} }));
    api.answer('GET', '/games', { body: [], headers: { 'x-library-total': '0' } });
    shell = await startShellProgram({ home });
    await onPage(shell.driver, '/dashboard/');
    const me = await eventually(() => api.requestsTo('GET', '/auth/me')[0], 'GET /auth/me after the restart');
    assert.equal(me.headers.authorization, `Bearer ${token}`);
    assert.equal(api.requestsTo('POST', '/auth/login').length, 0, 'no new sign-in');
    assert.equal(api.requestsTo('POST', '/auth/refresh').length, 0, 'the stored token was still fresh');
    const name = await eventually(
      () => shell.driver.executeScript(`return document.body.innerText.includes(arguments[0]) || null`, USER.displayName),
      'the signed-in user on the dashboard',
    );
    assert.equal(name, true);
  });
});
