// What tells the user where things stand, with a realistic account in headless Chromium at a wide
// and a small window: the offline line and the sidebar's state, the message under a pressed
// button, a failed answer in its row, the error screen, the note of an ended session, an empty
// library, the library's dialogs and the not-found page, each inside the window with nothing drawn
// over it.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { waitFor } from '../lib/browser.mjs';
import { coveredPoints, size, useOnScreenSuite, USER, VIEWPORTS } from '../lib/on-screen.mjs';

const { suite, answer, realisticAccount, libraryGames, openSignedIn } = useOnScreenSuite('on-screen-states');

const GAME = { userGameId: 'ug-1', gameId: 'g-1', title: 'Hades', launchSources: [] };

describe('states on screen', () => {
  for (const viewport of VIEWPORTS) {
    it(`the offline line and the sidebar's "Offline" at ${size(viewport)}`, async () => {
      const s = await suite.browser.newPage({
        viewport,
        answers: { auth_get_token: { value: 'tok-1' }, offline_get_library: { value: [JSON.stringify(GAME)] }, 'plugin:updater|check': { value: null } },
      });
      const { page } = s;
      await page.addInitScript((user) => {
        localStorage.clear();
        localStorage.setItem('quillmar_user_cache', JSON.stringify(user));
        localStorage.setItem('quillmar.onboarding.step:u-1', 'done');
      }, USER);
      await page.route(`${suite.api.url}/**`, (route) => route.abort('connectionrefused'));
      await page.goto(suite.site.url + '/dashboard/index.html');
      await page.locator('.launcher__frame:not(.launcher__frame--hidden)').waitFor({ timeout: 15_000 });
      const notice = page.locator('.offline-notice');
      await notice.waitFor();
      assert.deepEqual(await coveredPoints(notice), []);
      // Under the header, above the content: it pushes the page down rather than hiding it.
      const header = await page.locator('.launcher-header').boundingBox();
      const line = await notice.boundingBox();
      const main = await page.locator('.launcher-main').boundingBox();
      assert.ok(line.y >= header.y + header.height - 1 && main.y >= line.y + line.height - 1, 'between the header and the content');
      const card = page.getByRole('button', { name: 'Account & profile' });
      await card.scrollIntoViewIfNeeded();
      assert.match(await card.textContent(), /Offline/);
      assert.deepEqual(await coveredPoints(card), []);
      await page.close();
    });

    it(`the account page's message right under the pressed button at ${size(viewport)}`, async () => {
      realisticAccount();
      const { page } = await openSignedIn('/account/index.html', {
        viewport,
        answers: { get_startup_preferences: { value: { launchOnStartup: false, startMinimized: true } }, set_startup_preferences: { value: { launchOnStartup: false, startMinimized: false } } },
      });
      const save = page.getByRole('button', { name: 'Save desktop settings' });
      await waitFor(async () => !(await save.isDisabled()), 'the button to be ready');
      await save.click();
      const line = page.locator('.account-message', { hasText: 'Desktop settings saved.' });
      await line.waitFor();
      assert.deepEqual(await coveredPoints(line), []);
      assert.deepEqual(await coveredPoints(save), []);
      await page.close();
    });

    it(`a friend request answer that failed, in its row at ${size(viewport)}`, async () => {
      answer('GET', '/friends', { body: { friends: [], pendingIncoming: [{ id: 'req-7', sender: { displayName: 'Dora Eze' } }], pendingOutgoing: [] } });
      realisticAccount();
      const { page } = await openSignedIn('/friends/index.html', { viewport });
      const row = page.locator('[data-tab-panel="friends"] .request-list__row', { hasText: 'Dora Eze' });
      await page.route(`${suite.api.url}/friends/req-7/accept`, (route) => route.abort('connectionrefused'));
      await row.getByRole('button', { name: 'Accept' }).click();
      const said = row.getByRole('alert');
      await said.waitFor();
      await said.scrollIntoViewIfNeeded();
      assert.deepEqual(await coveredPoints(said), []);
      await page.close();
    });

    it(`the error screen's buttons and note at ${size(viewport)}`, async () => {
      answer('GET', '/auth/me', { body: { ...USER, displayName: 'Boom Render' } });
      const { page } = await suite.browser.newPage({
        viewport,
        answers: { auth_get_token: { value: 'tok-1' }, open_url_in_system_browser: { error: 'Launcher xdg-open failed with exit status 3' } },
      });
      await page.addInitScript(() => {
        const upper = String.prototype.toUpperCase;
        String.prototype.toUpperCase = function () {
          if (String(this) === 'BR') throw new Error('render failed');
          return upper.call(this);
        };
      });
      await page.goto(suite.site.url + '/dashboard/index.html');
      const screen = page.locator('.error-screen');
      await screen.getByRole('button', { name: 'Report this issue' }).click();
      await screen.locator('.error-screen__note').waitFor();
      for (const part of [screen.locator('.error-screen__actions'), screen.locator('.error-screen__note')]) assert.deepEqual(await coveredPoints(part), []);
      await page.close();
    });

    it(`the note of a session the service ended, on the sign-in page at ${size(viewport)}`, async () => {
      const { page } = await suite.openEndedSession({ viewport });
      const note = page.getByText('Your session ended. Sign in again to continue.');
      await note.waitFor();
      assert.deepEqual(await coveredPoints(note), []);
      const signIn = page.locator('form').getByRole('button', { name: 'Sign in' });
      await signIn.scrollIntoViewIfNeeded();
      assert.deepEqual(await coveredPoints(signIn), []);
      await page.close();
    });

    it(`an empty library's words on the All games tab, not the offline copy's games, at ${size(viewport)}`, async () => {
      realisticAccount();
      const { page } = await openSignedIn('/games/index.html', { viewport, answers: { offline_get_library: { value: [JSON.stringify(GAME)] } } });
      const words = page.locator('[data-tab-panel="games"] .games-empty', { hasText: 'Your library is empty' });
      await words.waitFor();
      assert.deepEqual(await coveredPoints(words), []);
      assert.equal(await page.locator('[data-tab-panel="games"]').getByTestId('game-card').count(), 0, 'no card of the offline copy');
      await page.close();
    });

    it(`the add-game and game detail dialogs with their buttons inside the window at ${size(viewport)}`, async () => {
      libraryGames();
      realisticAccount();
      const { page } = await openSignedIn('/games/index.html', { viewport });
      const panel = page.locator('[data-tab-panel="games"]');
      const dialogs = [
        { opener: panel.getByRole('button', { name: 'Add games' }), dialog: page.getByTestId('add-game-modal') },
        { opener: panel.getByRole('button', { name: 'Hades' }), dialog: page.getByTestId('game-detail') },
      ];
      for (const { opener, dialog } of dialogs) {
        await opener.click();
        await dialog.waitFor();
        // Each button either shows or can be scrolled to inside the dialog, never cut off by the window.
        for (const button of await dialog.getByRole('button').all()) {
          if (!(await button.isVisible())) continue;
          await button.scrollIntoViewIfNeeded();
          const name = (await button.getAttribute('aria-label')) || (await button.textContent()).trim();
          const box = await button.boundingBox();
          assert.ok(box.y >= 0 && box.y + box.height <= viewport.height && box.x >= 0 && box.x + box.width <= viewport.width, `"${name}" at ${JSON.stringify(box)}`);
        }
        await page.keyboard.press('Escape');
        await waitFor(async () => (await dialog.count()) === 0, 'the dialog closed');
      }
      await page.close();
    });

    it(`the not-found page at an unknown path at ${size(viewport)}`, async () => {
      const { page } = await suite.browser.newPage({ viewport });
      await page.goto(suite.site.url + '/nope/');
      const box = page.locator('.not-found-page');
      await box.waitFor();
      assert.deepEqual(await coveredPoints(box.locator('.not-found')), []);
      assert.ok(await box.locator('.not-found__home').isVisible());
      await page.close();
    });
  }
});
