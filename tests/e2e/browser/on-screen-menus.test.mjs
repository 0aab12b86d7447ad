// The menus and popovers of the pages themselves, with a realistic account in headless Chromium
// at a wide and a small window: a session row's menu, session creation's date-time picker and the
// library's sort menu each drawn above what follows them, and inside the window.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { waitFor } from '../lib/browser.mjs';
import { coveredPoints, liesOverContent, size, useOnScreenSuite, VIEWPORTS } from '../lib/on-screen.mjs';

const { realisticAccount, ownSessions, sessionCreateService, libraryGames, openSignedIn } = useOnScreenSuite('on-screen-menus');

describe('page menus paint above the page', () => {
  for (const viewport of VIEWPORTS) {
    it(`a session row menu covers the rows below it, past ones too, at ${size(viewport)}`, async () => {
      realisticAccount();
      ownSessions();
      const { page } = await openSignedIn('/sessions/index.html', { viewport });
      const panel = page.locator('[data-tab-panel="sessions"]');
      await panel.locator('#session-a').waitFor();
      await panel.locator('.session-past__toggle').click();
      for (const id of ['a', 'p1']) {
        await panel.locator(`#session-${id}`).getByRole('button', { name: 'More session actions' }).click();
        const menu = panel.locator(`#session-${id}`).getByRole('menu');
        await menu.waitFor();
        assert.deepEqual(await coveredPoints(menu), [], `the menu of ${id}`);
        await page.keyboard.press('Escape');
        await waitFor(async () => (await menu.count()) === 0, `the menu of ${id} closed`);
      }
      await page.close();
    });

    it(`the date-time picker of session creation covers the steps below it at ${size(viewport)}`, async () => {
      realisticAccount();
      sessionCreateService();
      const { page, errors } = await openSignedIn('/sessions/new/', { viewport });
      await page.getByRole('button', { name: 'Add Bruno Costa as participant' }).click({ timeout: 15_000 });
      await page.getByRole('button', { name: 'Select Valheim' }).click();
      await page.getByRole('button', { name: 'Session start (fine-tune in calendar)' }).click();
      const picker = page.locator('.sc-dtp-panel');
      await picker.waitFor();
      // Where the user scrolls to see it: what matters is what paints over it once in view.
      await picker.scrollIntoViewIfNeeded();
      assert.ok(await liesOverContent(picker), 'the picker opens over the steps');
      assert.deepEqual(await coveredPoints(picker), []);
      assert.deepEqual(errors, []);
      await page.close();
    });

    it(`the library's sort menu covers the games below it at ${size(viewport)}`, async () => {
      // Answered first, so the library is these games, not the account's empty one.
      libraryGames();
      realisticAccount();
      const { page, errors } = await openSignedIn('/games/index.html', { viewport });
      const panel = page.locator('[data-tab-panel="games"]');
      await panel.getByRole('button', { name: /^Sort & group/ }).click();
      const menu = panel.locator('.menu-panel');
      await menu.waitFor();
      assert.ok(await liesOverContent(menu), 'the menu opens over the games');
      assert.deepEqual(await coveredPoints(menu), []);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});
