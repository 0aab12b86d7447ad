// The account page in headless Chromium with the recording fake bridge and the fake service API:
// the start-up setting through the shell, the support package and log files, account deletion.
import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';

import { waitFor } from '../lib/browser.mjs';
import { USER, useUiSuite } from '../lib/ui-suite.mjs';

const ZIP = '/home/ana/.local/share/Quillmar/logs/quillmar-diagnostics-20261216-120000.zip';
const LOGS = { logDir: '/home/ana/.local/share/Quillmar/logs', correlationId: 'c0ffee00-1111-4222-8333-444455556666', files: [{ name: 'app.log', sizeBytes: 100 }] };

const suite = useUiSuite('account', { user: { ...USER, shareActivityScheduleWithFriends: true, activityTimezone: 'UTC' } });

beforeEach(() => {
  suite.api.answer('GET', '/users/me/notification-preferences', {
    body: { emailEnabled: true, inAppEnabled: true, desktopOsEnabled: false, reminderOffsetsMinutes: [60], startingSoonOffsetMinutes: 15, eventChannelPrefs: {} },
  });
  suite.api.answer('GET', '/discord/configured', { body: { configured: false } });
  suite.api.answer('GET', '/platforms/status', { body: [] });
});

async function openAccount(answers = {}) {
  const s = await suite.openSignedIn('/account/index.html', {
    answers: {
      auth_set_token: { value: null },
      auth_set_refresh_token: { value: null },
      auth_clear_token: { value: null },
      offline_switch_user: { value: null },
      offline_get_library: { value: [] },
      offline_telemetry_queue_status: { value: { pending: 0, oldestPendingAgeMs: null } },
      get_startup_preferences: { value: { launchOnStartup: false, startMinimized: true } },
      diag_logs_status: { value: LOGS },
      ...answers,
    },
  });
  await s.page.locator('.account-page').waitFor({ timeout: 10_000 });
  return s;
}

// The page's one message, wherever the action that set it placed it.
const message = (page) => page.locator('.account-page__message').evaluateAll((ms) => ms.map((m) => m.textContent).join(''));

describe('account page', () => {
  it('reads the start-up setting from the shell and saves it back through the bridge', async () => {
    const { page, calls, errors } = await openAccount({
      set_startup_preferences: { value: { launchOnStartup: true, startMinimized: true } },
    });
    const box = page.getByRole('checkbox', { name: /Start Quillmar when Windows starts/ });
    await waitFor(async () => !(await box.isDisabled()), 'the start-up setting to load');
    assert.equal(await box.isChecked(), false);
    await box.check();
    await page.getByRole('button', { name: 'Save desktop settings' }).click();
    await waitFor(async () => (await message(page)) === 'Desktop settings saved.', 'the saved message');
    const sets = calls.filter((c) => c.cmd === 'set_startup_preferences');
    assert.deepEqual(sets.map((c) => c.args), [{ preferences: { launchOnStartup: true, startMinimized: true } }]);
    assert.ok(calls.findIndex((c) => c.cmd === 'get_startup_preferences') < calls.indexOf(sets[0]));
    assert.equal(await box.isChecked(), true);
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('lists a 100-byte log as "1 KB" and shows the path of the exported support package', async () => {
    const { page, calls } = await openAccount({ export_diagnostics_zip: { value: ZIP } });
    await page.getByText('app.log (1 KB)').waitFor({ timeout: 10_000 });
    assert.ok(await page.getByText(`Support reference: ${LOGS.correlationId}`).isVisible());
    await page.getByRole('button', { name: 'Export support package' }).click();
    await waitFor(async () => (await message(page)) === `Support package saved: ${ZIP}`, 'the export path');
    assert.deepEqual(calls.filter((c) => c.cmd === 'export_diagnostics_zip').map((c) => c.args), [{ destination: null }]);
    const logged = calls
      .filter((c) => c.cmd === 'diag_log')
      .map((c) => c.args.record)
      .find((r) => r.event === 'export_completed');
    assert.deepEqual(logged, { level: 'INFO', module: 'ui.diagnostics', event: 'export_completed', context: { pathLength: ZIP.length } });
    await page.close();
  });

  for (const [button, answers, said] of [
    ['Save desktop settings', { set_startup_preferences: { value: { launchOnStartup: false, startMinimized: false } } }, 'Desktop settings saved.'],
    ['Export support package', { export_diagnostics_zip: { value: ZIP } }, `Support package saved: ${ZIP}`],
    ['Open log files folder', { diag_open_logs_folder: { error: 'No handler for folders' } }, 'Could not open the logs folder.'],
  ]) {
    it(`says how "${button}" went right under the button`, async () => {
      const { page } = await openAccount(answers);
      const pressed = page.getByRole('button', { name: button });
      await waitFor(async () => !(await pressed.isDisabled()), 'the button to be ready');
      await pressed.click();
      const line = page.locator('.account-message', { hasText: said });
      await line.waitFor();
      const b = await pressed.boundingBox();
      const l = await line.boundingBox();
      const gap = l.y - (b.y + b.height);
      assert.ok(gap >= 0 && gap < 40, `the line is ${Math.round(gap)} px below the button`);
      await page.close();
    });
  }

  it('deletes the account with the password in the body, then goes to the sign-in page', async () => {
    suite.api.answer('DELETE', '/users/me', { status: 200, body: {} });
    const { page } = await openAccount();
    const del = page.locator('[data-section="delete"]');
    await del.getByLabel('Password').fill('correct horse');
    await del.getByRole('button', { name: 'Delete account' }).click();
    const dialog = page.getByRole('alertdialog');
    assert.equal(await dialog.getByRole('heading').textContent(), 'Delete Quillmar account permanently? This action cannot be undone.');
    assert.equal(suite.api.requestsTo('DELETE', '/users/me').length, 0, 'nothing is sent before the question is answered');
    await dialog.getByRole('button', { name: 'Confirm' }).click();
    // Sign-out sends the page to /login/ from two places (the page and the launcher's guard);
    // the second load aborts the first, so wait for where the page ends up, not for one load.
    const end = Date.now() + 10_000;
    while (!/\/login\//.test(page.url())) {
      assert.ok(Date.now() < end, `still on ${page.url()}`);
      await new Promise((r) => setTimeout(r, 100));
    }
    const sent = suite.api.requestsTo('DELETE', '/users/me');
    assert.equal(sent.length, 1);
    assert.deepEqual(sent[0].json, { password: 'correct horse' });
    await page.close();
  });
});
