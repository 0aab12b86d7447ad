// The account page on the real program, signed in against the fake service: the support package
// is written to disk where the page says, and the start-up setting reaches the settings file.
import assert from 'node:assert/strict';
import { readFile, readdir, stat } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { describe, it } from 'node:test';

import { requireDep } from '../lib/deps.mjs';
import { eventually, signedInShellForSuite } from '../lib/real-wait.mjs';

const { By } = requireDep('selenium-webdriver');

const USER = {
  id: 'u-e2e-account',
  email: 'ana@example.com',
  displayName: 'Ana Lima',
  avatarUrl: null,
  createdAt: '2026-01-01T00:00:00Z',
  shareActivityScheduleWithFriends: true,
  activityTimezone: 'UTC',
};

// The page's one message, wherever the action that set it placed it.
const pageMessage = (driver) =>
  driver.executeScript(`const m = [...document.querySelectorAll('.account-page__message')]; return m.length ? m.map((e) => e.textContent).join('') : null;`);

/** Clicks the button with exactly this text inside the account page (scrolled into view first). */
async function clickButton(driver, text) {
  const button = await eventually(async () => {
    for (const b of await driver.findElements(By.css('.account-page button'))) {
      if ((await b.getText()).trim() === text && (await b.isEnabled())) return b;
    }
    return null;
  }, `the enabled button "${text}"`);
  await scrollIntoView(driver, button);
  await button.click();
}

/** Scrolls at once (the page may scroll smoothly) and waits until the element is on screen. */
async function scrollIntoView(driver, el) {
  await driver.executeScript('arguments[0].scrollIntoView({ block: "center", behavior: "instant" })', el);
  await eventually(
    () =>
      driver.executeScript(
        'const r = arguments[0].getBoundingClientRect(); return r.top >= 0 && r.bottom <= window.innerHeight',
        el,
      ),
    'the element on screen',
    5_000,
  );
}

const suite = signedInShellForSuite(USER, {
  answer: (api) => {
    api.answer('GET', '/platforms/status', { body: [] });
    api.answer('GET', '/discord/configured', { body: { configured: false } });
    api.answer('GET', '/users/me/notification-preferences', {
      body: { emailEnabled: true, inAppEnabled: true, desktopOsEnabled: false, reminderOffsetsMinutes: [60], startingSoonOffsetMinutes: 15, eventChannelPrefs: {} },
    });
  },
  // The account tab, through the sidebar, once the launcher has shown itself.
  ready: async ({ driver }) => {
    await eventually(
      () => driver.executeScript(`return !!document.querySelector('.launcher__frame:not(.launcher__frame--hidden) [data-tab="account"]')`),
      'the launcher with its sidebar',
    );
    await driver.findElement(By.css('[data-tab="account"]')).click();
    await eventually(
      () => driver.executeScript(`return !!document.querySelector('[data-tab-panel="account"]:not([hidden]) .account-page [data-logs-box]')`),
      'the account page with its logs box',
    );
  },
});

describe('account page on the real program', () => {
  it('exports the support package: the page shows its path and the ZIP is on disk in the log folder', async () => {
    const { driver } = suite.shell;
    await clickButton(driver, 'Export support package');
    const shown = await eventually(async () => {
      const m = await pageMessage(driver);
      return m && m.startsWith('Support package saved: ') ? m : null;
    }, 'the export message');
    const path = shown.slice('Support package saved: '.length);
    assert.equal(dirname(path), suite.shell.logsDir);
    assert.match(path, /\/quillmar-diagnostics-\d{8}-\d{6}\.zip$/);
    const info = await stat(path);
    assert.ok(info.isFile() && info.size > 22, `a ZIP of ${info.size} bytes`);
    const head = (await readFile(path)).subarray(0, 4);
    assert.deepEqual([...head], [0x50, 0x4b, 0x03, 0x04], 'a ZIP archive');
    // The page lists the log folder and the run's support reference; the ZIP is among the files.
    const box = await driver.executeScript(`return document.querySelector('[data-logs-box]').innerText`);
    assert.ok(box.includes(suite.shell.logsDir), box);
    assert.match(box, /Support reference: [0-9a-f-]{36}/);
    const names = await readdir(suite.shell.logsDir);
    assert.ok(names.includes(path.slice(suite.shell.logsDir.length + 1)), names.join(', '));
  });

  it('saves the start-up setting into the shell, which writes the settings file and the autostart entry', async () => {
    const { driver } = suite.shell;
    const box = await driver.findElement(By.css('[data-section="desktop"] input[type="checkbox"]'));
    await scrollIntoView(driver, box);
    if (!(await box.isSelected())) await box.click();
    await clickButton(driver, 'Save desktop settings');
    await eventually(async () => (await pageMessage(driver)) === 'Desktop settings saved.', 'the saved message');
    const file = join(suite.shell.dirs.XDG_DATA_HOME, 'Quillmar', 'settings', 'startup-preferences.json');
    assert.deepEqual(JSON.parse(await readFile(file, 'utf8')), { launchOnStartup: true, startMinimized: true });
    const autostart = await readdir(join(suite.shell.dirs.XDG_CONFIG_HOME, 'autostart'));
    assert.equal(autostart.length, 1, autostart.join(', '));

    // And back off: the entry goes, the file says so.
    await box.click();
    await clickButton(driver, 'Save desktop settings');
    await eventually(async () => {
      const stored = JSON.parse(await readFile(file, 'utf8'));
      return stored.launchOnStartup === false && stored.startMinimized === false;
    }, 'the setting switched off on disk');
    assert.deepEqual(await readdir(join(suite.shell.dirs.XDG_CONFIG_HOME, 'autostart')).catch(() => []), []);
  });
});
