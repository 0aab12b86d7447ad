// The library the real shell keeps for offline use: once the service answers it as empty, it is
// empty on every later page too, also when the service cannot be reached, though the shell leaves
// its stored list alone on an empty save.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { startFakeApi } from '../lib/fake-api.mjs';
import { e2eApiPort, invokeShell as invoke, startShellProgram } from '../lib/shell-program.mjs';
import { accessTokenFor, eventually, onPage } from '../lib/real-wait.mjs';

const USER = { id: 'u-e2e-7', email: 'ana@example.com', displayName: 'Ana Lima', avatarUrl: null, createdAt: '2026-01-01T00:00:00Z' };
const REFRESH = 'refresh-token-e2e-library-0123456789';
const GAMES = ['Hades', 'Celeste', 'Tunic'].map((title, i) => ({ userGameId: `ug-${i}`, gameId: `g-${i}`, title, launchSources: [] }));

const games = (list) => ({ body: list, headers: { 'x-library-total': String(list.length) } });

/** The All games tab of a new page, once its text matches `settled`: its cards, text and the sidebar's state. */
async function gamesTab(driver, settled) {
  await driver.get('quillmar-app://localhost/games/');
  return eventually(
    () =>
      driver.executeScript(
        `const panel = document.querySelector('[data-tab-panel="games"]');
         if (!panel || !new RegExp(arguments[0]).test(panel.innerText)) return null;
         return {
           cards: panel.querySelectorAll('[data-testid="game-card"]').length,
           text: panel.innerText,
           status: document.querySelector('.profile-card__status')?.textContent,
         };`,
        settled.source,
      ),
    `the All games tab to show ${settled}`,
    60_000,
  );
}

describe('the offline library on the real program', () => {
  it('stays empty after the service answers it as empty, also on a new page with the service away', async (t) => {
    const api = await startFakeApi({ port: e2eApiPort });
    const shell = await startShellProgram();
    t.after(async () => {
      await shell.stop();
      await api.stop();
    });
    const { driver } = shell;
    const token = accessTokenFor(USER.id);
    let answer = games(GAMES);
    api.answer('GET', '/auth/me', { body: USER });
    api.answer('GET', '/games', () => answer);
    await onPage(driver, '/login/');
    await invoke(driver, 'auth_set_refresh_token', { token: REFRESH });
    await invoke(driver, 'auth_set_token', { token });

    assert.equal((await gamesTab(driver, /3 games/)).cards, 3);
    await eventually(async () => (await invoke(driver, 'offline_get_library')).length === 3, 'the three games in the shell');

    // Both stores unlinked: the service has no games for the user any more.
    answer = games([]);
    const empty = await gamesTab(driver, /\b0 games/);
    assert.equal(empty.cards, 0, 'no games under "0 games"');
    assert.match(empty.text, /Your library is empty/);
    // The page keeps its lists for the next page a second after they change; once it has, that
    // copy goes, so what the next page shows comes from the shell's store alone.
    await new Promise((r) => setTimeout(r, 2500));
    await driver.executeScript(`localStorage.removeItem('quillmar_query_cache:' + arguments[0])`, USER.id);

    // The service away (nothing listens any more): the page lives on the shell's copy, which must
    // not bring the games back.
    await api.stop();
    const offline = await gamesTab(driver, /Your library is empty|\d+ games?\n[^]*Hades/);
    assert.equal(offline.cards, 0, offline.text);
    assert.match(offline.text, /0 games/);
    assert.match(offline.status, /Offline/);
  });
});
