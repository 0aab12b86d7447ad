// Deep links given to a cold start of the real program, on a signed-in user: the program is
// started again and again under one driver and display, each time with a quillmar: link, and
// must show the linked page every time.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { invokeShell } from '../lib/shell-program.mjs';
import { eventually, signedInShellForSuite } from '../lib/real-wait.mjs';

const USER = { id: 'u-e2e-cold-links', email: 'ana@example.com', displayName: 'Ana Lima', avatarUrl: null, createdAt: '2026-01-01T00:00:00Z' };

const pathOf = async (driver) => new URL(await driver.getCurrentUrl()).pathname;

const onPage = (driver, path) =>
  eventually(async () => ((await pathOf(driver)).startsWith(path) ? path : null), `the page ${path}`);

// Signed in, so the launcher's pages stay where a link leads instead of going to sign-in.
const suite = signedInShellForSuite(USER);

describe('deep links given to a cold start', () => {
  // The boot page decides where a signed-in user goes while the link is read: the link must
  // win every time, not most times. One test per start, so each keeps within the time limit.
  for (let i = 1; i <= 20; i += 1) {
    it(`reach the linked page: cold start ${i} of 20`, async () => {
      const driver = await suite.shell.restart({ args: ['quillmar:/sessions/'] });
      const path = await eventually(async () => {
        const p = await pathOf(driver);
        return p.startsWith('/sessions/') || p.startsWith('/dashboard/') ? p : null;
      }, 'a launcher page', 15_000);
      assert.ok(path.startsWith('/sessions/'), `landed on ${path}`);
    });
  }

  // Why a link is handed out once: the linked page sends a signed-out user to sign-in, which
  // must not find the link again and send the user back, for ever.
  it('take a signed-out user to sign-in, where they stay', async () => {
    await invokeShell(suite.shell.driver, 'auth_clear_token');
    const driver = await suite.shell.restart({ args: ['quillmar:/sessions/'] });
    await onPage(driver, '/login/');
    await new Promise((r) => setTimeout(r, 2000));
    assert.ok((await pathOf(driver)).startsWith('/login/'), `went on to ${await pathOf(driver)}`);
  });
});
