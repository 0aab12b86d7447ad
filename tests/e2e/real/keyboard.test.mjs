// The keyboard on the real program, whose WebKitGTK names keys its own way (Shift+Tab arrives as
// "Unidentified") and decides on its own when a focus shows its ring: the first-run setup keeps
// Tab inside both ways with its hour grid as one stop, and a popover closed from the keyboard
// gives the focus back to its button with the ring showing.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { requireDep } from '../lib/deps.mjs';
import { libraryEntry } from '../lib/library-entry.mjs';
import { eventually, shownElement, signedInShellForSuite } from '../lib/real-wait.mjs';

const { Key } = requireDep('selenium-webdriver');

const USER = { id: 'u-e2e-keys', email: 'ana@example.com', displayName: 'Ana Lima', avatarUrl: null, createdAt: '2026-01-01T00:00:00Z' };

const suite = signedInShellForSuite(USER, {
  answer: (api) => {
    const games = ['Hades', 'Celeste', 'Tunic'].map((title, i) => libraryEntry(`k${i}`, title, { kind: 'STEAM' }));
    api.answer('GET', '/games', { body: games, headers: { 'x-library-total': String(games.length) } });
    api.answer('GET', '/platforms/status', { body: [] });
  },
});

/** The focused element: its name (label, else text), whether it is an hour cell, and its ring. */
const focused = (driver) =>
  driver.executeScript(`
    const a = document.activeElement;
    if (!a || a === document.body) return null;
    const style = getComputedStyle(a);
    return { name: a.getAttribute('aria-label') || a.textContent.trim(), cell: 'day' in a.dataset,
             ring: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0 };`);

const press = (driver, key) => driver.actions().sendKeys(key).perform();
const shiftTab = (driver) => driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();

describe('the first-run setup', () => {
  it('keeps Tab inside both ways and reaches "Continue" in three presses', async () => {
    const { driver } = suite.shell;
    await driver.get('quillmar-app://localhost/dashboard/?onboarding=1');
    await eventually(() => driver.executeScript(shownElement, '.onboarding'), 'the setup', 60_000);
    await press(driver, Key.TAB);
    assert.equal((await focused(driver))?.name, 'Exit to dashboard', 'the first control');
    await shiftTab(driver);
    assert.equal((await focused(driver))?.name, 'Continue', 'Shift+Tab from the first control');
    await press(driver, Key.TAB);
    assert.equal((await focused(driver))?.name, 'Exit to dashboard', 'Tab from the last control');
    const path = [];
    for (let i = 0; i < 3; i++) {
      await press(driver, Key.TAB);
      const f = await focused(driver);
      path.push(f?.cell ? 'an hour' : f?.name);
    }
    assert.deepEqual(path, ['an hour', 'Skip for now', 'Continue']);
    await (await driver.executeScript(shownElement, '.onboarding__exit')).click();
    await eventually(async () => !(await driver.executeScript(shownElement, '.onboarding')), 'the setup ended');
  });
});

describe('"Sort & group"', () => {
  for (const open of ['a click', 'Enter']) {
    it(`opened by ${open} and closed by Escape gives the focus back to its button with the ring showing`, async () => {
      const { driver } = suite.shell;
      await driver.get('quillmar-app://localhost/games/');
      const button = await eventually(() => driver.executeScript(shownElement, '[data-tab-panel="games"] [aria-haspopup="dialog"]'), 'the button', 60_000);
      if (open === 'a click') {
        await button.click();
      } else {
        await driver.executeScript('arguments[0].focus()', button);
        await press(driver, Key.ENTER);
      }
      await eventually(() => driver.executeScript(shownElement, '[data-tab-panel="games"] .menu-panel'), 'the panel');
      await press(driver, Key.ESCAPE);
      await eventually(async () => (await focused(driver))?.name?.startsWith('Sort & group'), 'the focus back on the button', 5_000);
      assert.equal((await focused(driver)).ring, true, 'the focus ring shows');
    });
  }
});
