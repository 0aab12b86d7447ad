// The menus and popovers of the pages themselves, with a realistic account in headless Chromium
// at a wide and a small window: a session row's menu, session creation's date-time picker and the
// library's sort menu each drawn above what follows them, and inside the window; the sort menu
// also inside the scrolling area on the small screens of a new user, whose games page still shows
// the setup banner above it.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { waitFor } from '../lib/browser.mjs';
import {
  coveredPoints,
  LAPTOP,
  LAPTOP_UNDER_PANEL,
  liesOverContent,
  NETBOOK,
  size,
  useOnScreenSuite,
  VIEWPORTS,
} from '../lib/on-screen.mjs';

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

/** How far the element runs past the visible part of the area that scrolls it, or of the window. */
const overrun = (locator) =>
  locator.evaluate((el) => {
    const r = el.getBoundingClientRect();
    let area = el.parentElement;
    while (area && !/(auto|scroll|hidden)/.test(getComputedStyle(area).overflowY)) area = area.parentElement;
    const a = area ? area.getBoundingClientRect() : { top: 0, bottom: window.innerHeight };
    const top = Math.max(0, a.top);
    const bottom = Math.min(window.innerHeight, a.bottom);
    return { above: Math.max(0, top - r.top), below: Math.max(0, r.bottom - bottom) };
  });

describe("the library's sort menu on small screens", () => {
  for (const viewport of [LAPTOP, LAPTOP_UNDER_PANEL, NETBOOK]) {
    it(`fits under the setup banner of a new user at ${size(viewport)}, and Escape leaves the ring on its button`, async () => {
      libraryGames();
      realisticAccount();
      // A new user who left the setup: the games page mounted with its banner still shown.
      const { page } = await openSignedIn('/dashboard/index.html?onboarding=1', { viewport });
      await page.getByRole('button', { name: 'Exit to dashboard' }).click();
      await page.locator('.sidebar').getByRole('button', { name: 'All games' }).click();
      const panel = page.locator('[data-tab-panel="games"]');
      await panel.getByTestId('library-onboarding-banner').waitFor();
      const button = panel.getByRole('button', { name: /^Sort & group/ });
      await button.focus();
      await page.keyboard.press('Enter');
      const menu = panel.locator('.menu-panel');
      await menu.waitFor();
      assert.deepEqual(await overrun(menu), { above: 0, below: 0 }, 'the menu inside the scrolling area');
      assert.deepEqual(await coveredPoints(menu), []);
      // Its last control can be reached and seen.
      const installed = menu.getByRole('checkbox', { name: 'Installed locally only' });
      for (let i = 0; i < 3; i++) await page.keyboard.press('Tab');
      assert.ok(await installed.evaluate((el) => el === document.activeElement), 'Tab reaches "Installed locally only"');
      assert.deepEqual(await overrun(installed), { above: 0, below: 0 }, '"Installed locally only" in view');
      await page.keyboard.press('Escape');
      await waitFor(async () => (await menu.count()) === 0, 'the menu closed');
      const ring = await button.evaluate((el) => el === document.activeElement && getComputedStyle(el).outlineStyle !== 'none');
      assert.ok(ring, 'the focus back on "Sort & group", with its ring');
      await page.close();
    });
  }
});
