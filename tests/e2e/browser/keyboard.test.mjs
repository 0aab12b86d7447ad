// The keyboard in headless Chromium, with real key presses: dialogs take the focus, keep Tab
// inside and give the focus back to what opened them; Escape closes the topmost dialog, menu or
// popover only; arrow keys move in menus and in the first-run hour grid; destructive questions
// start on Cancel.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { waitFor } from '../lib/browser.mjs';
import { LAPTOP, NETBOOK, SMALL, WIDE, size, useOnScreenSuite } from '../lib/on-screen.mjs';

const { answer, realisticAccount, ownSessions, libraryGames, openSignedIn, suite } = useOnScreenSuite('keyboard');

/** The focused element's accessible-looking name: its label, else its text. */
const focusedName = (page) =>
  page.evaluate(() => {
    const a = document.activeElement;
    if (!a || a === document.body) return null;
    return a.getAttribute('aria-label') || a.textContent.trim();
  });
const holdsFocus = (locator) => locator.evaluate((el) => el.contains(document.activeElement));
const isFocused = (locator) => locator.evaluate((el) => el === document.activeElement);

/** Presses the key `times` times, failing as soon as the focus is outside `dialog`. */
async function keepsFocusInside(page, dialog, key, times) {
  for (let i = 0; i < times; i++) {
    await page.keyboard.press(key);
    assert.ok(await holdsFocus(dialog), `after ${key} number ${i + 1} the focus is on "${await focusedName(page)}", outside the dialog`);
  }
}

const DIALOGS = [
  {
    name: 'the add-game dialog',
    path: '/games/index.html',
    viewport: WIDE,
    opener: (page) => page.locator('[data-tab-panel="games"]').getByRole('button', { name: 'Add games' }),
    dialog: (page) => page.getByTestId('add-game-modal'),
  },
  {
    name: 'the game detail dialog',
    path: '/games/index.html',
    viewport: WIDE,
    opener: (page) => page.locator('[data-tab-panel="games"]').getByRole('button', { name: 'Hades' }),
    dialog: (page) => page.getByTestId('game-detail'),
  },
  {
    name: 'the social sheet',
    path: '/dashboard/index.html',
    viewport: SMALL,
    opener: (page) => page.locator('.launcher-header').getByRole('button', { name: 'Friends & sessions panel' }),
    dialog: (page) => page.locator('#launcher-social-sheet'),
  },
];

describe('dialogs hold the focus', () => {
  for (const d of DIALOGS) {
    it(`${d.name} takes the focus, keeps Tab inside and gives the focus back on Escape`, async () => {
      // Answered first, so the library is these games, not the account's empty one.
      libraryGames();
      realisticAccount();
      const { page, errors } = await openSignedIn(d.path, { viewport: d.viewport });
      const opener = d.opener(page);
      await opener.focus();
      await page.keyboard.press('Enter');
      const dialog = d.dialog(page);
      await dialog.waitFor();
      await waitFor(() => holdsFocus(dialog), `the focus inside ${d.name}`);
      await keepsFocusInside(page, dialog, 'Tab', 30);
      await keepsFocusInside(page, dialog, 'Shift+Tab', 8);
      await page.keyboard.press('Escape');
      await waitFor(async () => !(await dialog.isVisible()), `${d.name} closed`);
      await waitFor(() => isFocused(opener), `the focus back on the control that opened ${d.name}`);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }

  it('the first-run setup takes the focus and keeps Tab inside, and Escape does not end it', async () => {
    realisticAccount();
    const { page } = await openSignedIn('/dashboard/index.html?onboarding=1');
    const wizard = page.getByRole('dialog', { name: 'When do you usually play?' });
    await wizard.waitFor();
    await waitFor(() => holdsFocus(wizard), 'the focus inside the setup');
    await keepsFocusInside(page, wizard, 'Tab', 12);
    await keepsFocusInside(page, wizard, 'Shift+Tab', 4);
    await page.keyboard.press('Escape');
    await new Promise((r) => setTimeout(r, 200));
    assert.ok(await wizard.isVisible(), 'the setup cannot be dismissed by a key');
    await page.close();
  });
});

describe('the first-run schedule step by keyboard', () => {
  /** The focused hour cell as [day, hour, on], or its name when the focus is elsewhere. */
  const focusedCell = (page) =>
    page.evaluate(() => {
      const a = document.activeElement;
      if (!a?.dataset.day) return a?.getAttribute('aria-label') || a?.textContent.trim();
      return [Number(a.dataset.day), Number(a.dataset.hour), a.getAttribute('aria-pressed')];
    });

  for (const viewport of [LAPTOP, NETBOOK]) {
    it(`reaches "Continue" in three presses, wraps both ways and picks hours with the arrows, Space and Enter at ${size(viewport)}`, async (t) => {
      realisticAccount();
      answer('PUT', '/users/me/onboarding-play-slots', { status: 204 });
      const { page } = await openSignedIn('/dashboard/index.html?onboarding=1', { viewport });
      const wizard = page.getByRole('dialog', { name: 'When do you usually play?' });
      await wizard.waitFor();
      await waitFor(() => holdsFocus(wizard), 'the focus inside the setup');
      await page.keyboard.press('Tab');
      assert.equal(await focusedName(page), 'Exit to dashboard', 'the first control');
      await page.keyboard.press('Shift+Tab');
      assert.equal(await focusedName(page), 'Continue', 'Shift+Tab from the first control');
      await page.keyboard.press('Tab');
      assert.equal(await focusedName(page), 'Exit to dashboard', 'Tab from the last control');

      let presses = 0;
      while ((await focusedName(page)) !== 'Continue' && presses < 200) {
        await page.keyboard.press('Tab');
        presses++;
      }
      t.diagnostic(`Tab presses from the first control to "Continue": ${presses}`);
      assert.equal(presses, 3, 'the first control, the hour grid, "Skip for now", "Continue"');

      await page.keyboard.press('Shift+Tab');
      await page.keyboard.press('Shift+Tab');
      assert.deepEqual(await focusedCell(page), [0, 0, 'false'], 'the grid starts at Monday 0:00');
      const steps = [
        ['ArrowRight', [0, 1, 'false']],
        ['ArrowRight', [0, 2, 'false']],
        ['ArrowDown', [1, 2, 'false']],
        ['Space', [1, 2, 'true']],
        ['End', [1, 23, 'false']],
        ['Enter', [1, 23, 'true']],
        ['Home', [1, 0, 'false']],
        ['ArrowUp', [0, 0, 'false']],
      ];
      for (const [key, cell] of steps) {
        await page.keyboard.press(key);
        await waitFor(async () => JSON.stringify(await focusedCell(page)) === JSON.stringify(cell), `${cell} after ${key}`, 2_000);
      }
      await page.keyboard.press('Tab');
      await page.keyboard.press('Tab');
      assert.equal(await focusedName(page), 'Continue');
      await page.keyboard.press('Enter');
      const put = await waitFor(() => suite.api.requestsTo('PUT', '/users/me/onboarding-play-slots')[0], 'the chosen hours sent');
      assert.deepEqual(put.json, { slots: [{ dayOfWeek: 1, hourUtc: 2 }, { dayOfWeek: 1, hourUtc: 23 }] });
      await page.close();
    });
  }
});

describe('Escape closes the topmost layer only', () => {
  it('closes the question over the game detail dialog, then the dialog', async () => {
    libraryGames();
    realisticAccount();
    const { page, calls } = await openSignedIn('/games/index.html');
    await page.locator('[data-tab-panel="games"]').getByRole('button', { name: 'Hades' }).click();
    const detail = page.getByTestId('game-detail');
    const remove = detail.getByRole('button', { name: 'Remove from library' });
    await remove.click();
    const question = page.getByRole('alertdialog');
    await question.waitFor();
    // A destructive question starts on Cancel: Enter must not remove the game.
    assert.equal(await focusedName(page), 'Cancel');
    await page.keyboard.press('Escape');
    await waitFor(async () => (await question.count()) === 0, 'the question closed');
    assert.ok(await detail.isVisible(), 'the dialog under the question stays open');
    await waitFor(() => isFocused(remove), 'the focus back on "Remove from library"');
    await page.keyboard.press('Escape');
    await waitFor(async () => (await detail.count()) === 0, 'the dialog closed');
    assert.equal(suite.api.requestsTo('DELETE', '/library/user-games/ug-2').length, 0);
    assert.equal(calls.filter((c) => c.cmd === 'diag_log' && c.args.record.level === 'FATAL').length, 0);
    await page.close();
  });
});

describe('destructive questions start on Cancel', () => {
  it('Unlink on the account page, then Enter, keeps Steam linked', async () => {
    realisticAccount();
    answer('DELETE', '/steam/link', { status: 204 });
    const { page } = await openSignedIn('/account/index.html');
    const steam = page.locator('[data-platform="steam"]');
    await steam.getByRole('button', { name: 'Unlink' }).click();
    const question = page.getByRole('alertdialog');
    await question.waitFor();
    assert.equal(await focusedName(page), 'Cancel');
    await page.keyboard.press('Enter');
    await waitFor(async () => (await question.count()) === 0, 'the question closed');
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(suite.api.requestsTo('DELETE', '/steam/link').length, 0);
    await page.close();
  });
});

describe('menus and popovers', () => {
  it("a session's menu takes the focus, moves with the arrow keys and gives the focus back on Escape", async () => {
    realisticAccount();
    ownSessions();
    const { page } = await openSignedIn('/sessions/index.html');
    const row = page.locator('[data-tab-panel="sessions"] #session-a');
    const more = row.getByRole('button', { name: 'More session actions' });
    await more.focus();
    await page.keyboard.press('Enter');
    const menu = row.getByRole('menu');
    await menu.waitFor();
    const items = await menu.getByRole('menuitem').allTextContents();
    assert.ok(items.length >= 3, `items: ${items}`);
    await waitFor(async () => (await focusedName(page)) === items[0], 'the focus on the first item');
    const steps = [
      ['ArrowDown', items[1]],
      ['ArrowDown', items[2]],
      ['ArrowUp', items[1]],
      ['End', items[items.length - 1]],
      ['ArrowDown', items[0]],
      ['ArrowUp', items[items.length - 1]],
      ['Home', items[0]],
    ];
    for (const [key, expected] of steps) {
      await page.keyboard.press(key);
      assert.equal(await focusedName(page), expected, `after ${key}`);
    }
    await page.keyboard.press('Escape');
    await waitFor(async () => (await menu.count()) === 0, 'the menu closed');
    assert.ok(await isFocused(more), 'the focus back on the menu button');
    await page.close();
  });

  it('"Sort & group" takes the focus, closes on Escape and on a press outside it', async () => {
    libraryGames();
    realisticAccount();
    const { page } = await openSignedIn('/games/index.html');
    const panel = page.locator('[data-tab-panel="games"]');
    const button = panel.getByRole('button', { name: /^Sort & group/ });
    const popover = panel.locator('.menu-panel');
    await button.focus();
    await page.keyboard.press('Enter');
    await popover.waitFor();
    await waitFor(() => holdsFocus(popover), 'the focus inside the popover');
    await page.keyboard.press('Escape');
    await waitFor(async () => (await popover.count()) === 0, 'the popover closed by Escape');
    assert.ok(await isFocused(button), 'the focus back on "Sort & group"');

    await button.click();
    await popover.waitFor();
    await panel.getByTestId('games-counter').click();
    await waitFor(async () => (await popover.count()) === 0, 'the popover closed by a press outside it');
    await page.close();
  });
});
