// The header's bell and update button, and the first-run setup, in headless Chromium under the
// shell's page policy, with the fake bridge and the fake service API. With QM_SCREENSHOT_DIR set
// the suite also saves what it looked at there.
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { describe, it } from 'node:test';

import { waitFor } from '../lib/browser.mjs';
import { USER, useUiSuite } from '../lib/ui-suite.mjs';

const suite = useUiSuite('notify', { user: { ...USER, activityTimezone: 'Asia/Tokyo' } });

async function shot(page, name) {
  const dir = process.env.QM_SCREENSHOT_DIR;
  if (!dir) return;
  await mkdir(dir, { recursive: true });
  await page.screenshot({ path: join(dir, `${name}.png`) });
}

/** Signed in with an empty library. */
function openSignedIn(path, options) {
  suite.api.answer('GET', '/games', { body: [], headers: { 'x-library-total': '0' } });
  return suite.openSignedIn(path, options);
}

const ITEMS = [
  {
    id: 'n1',
    title: 'Ola invited you: <b>Hades</b>',
    body: 'Friday 20:00\nBring snacks',
    createdAt: '2026-12-16T23:30:00Z',
    readAt: null,
    actionUrl: '/sessions#session-42',
  },
  { id: 'n2', title: 'Bo accepted your friend request', body: 'Say hi!', createdAt: '2026-12-15T09:05:00Z', readAt: '2026-12-15T10:00:00Z', actionUrl: null },
];

describe('the bell', () => {
  it('shows "99+" above 99 and a popover of the service texts as text, in the user zone', async () => {
    suite.api.answer('GET', '/notifications/unread-count', { body: { count: 150 } });
    suite.api.answer('GET', '/notifications', { body: { items: ITEMS } });
    suite.api.answer('GET', '/users/me/notification-preferences', { body: { desktopOsEnabled: false } });
    suite.api.answer('POST', '/notifications/read-all', { body: {} });
    const { page, errors } = await openSignedIn('/dashboard/');
    const bell = page.getByRole('button', { name: 'Notifications' });
    await waitFor(async () => (await bell.textContent())?.includes('99+'), 'the 99+ badge');
    await bell.click();
    const popover = page.getByRole('dialog', { name: 'Notifications' });
    await popover.getByText('Ola invited you: <b>Hades</b>').waitFor();
    assert.equal(await popover.locator('b').count(), 0, 'no markup from the service');
    // 23:30 UTC is 08:30 the next morning in Tokyo.
    await popover.getByText('Dec 17, 2026, 08:30').waitFor();
    // The popover's own list of 40 (the unread watcher asks for the 10 latest).
    assert.ok(suite.api.requestsTo('GET', '/notifications').some((r) => r.query.limit === '40'));
    await shot(page, 'bell-popover');

    await popover.getByRole('button', { name: 'Mark all read' }).click();
    await waitFor(() => suite.api.requestsTo('POST', '/notifications/read-all').length === 1, 'POST /notifications/read-all');
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('shows no badge and no "Mark all read" at 0', async () => {
    suite.api.answer('GET', '/notifications/unread-count', { body: { count: 0 } });
    suite.api.answer('GET', '/notifications', { body: { items: [] } });
    const { page } = await openSignedIn('/dashboard/');
    await waitFor(() => suite.api.requestsTo('GET', '/notifications/unread-count').length > 0, 'the unread count');
    await page.getByRole('button', { name: 'Notifications' }).click();
    await page.getByText('No notifications yet.').waitFor();
    assert.equal(await page.getByRole('button', { name: 'Mark all read' }).count(), 0);
    assert.equal(await page.locator('.notification-bell__badge').count(), 0);
    await page.close();
  });
});

describe('the update button', () => {
  it('shows a known update without its leading v, its notes as text, and the restart note', async () => {
    const update = { rid: 1, version: 'v1.4.0', date: '2026-12-01', body: 'Faster library sync\n<script>alert(1)</script>' };
    const { page } = await openSignedIn('/dashboard/', { answers: { 'plugin:updater|check': { value: update } } });
    const trigger = page.getByRole('button', { name: 'Update available' });
    await trigger.waitFor();
    await trigger.click();
    const popover = page.getByRole('dialog', { name: 'Updates' });
    await popover.getByText('Version 1.4.0 is ready').waitFor();
    assert.equal(await popover.getByTestId('updater-notes').textContent(), update.body);
    await popover.getByText('Quillmar will restart when the update finishes.').waitFor();
    await shot(page, 'updater-popover');
    await page.close();
  });
});

describe('first-run setup', () => {
  it('starts from onboarding=1, saves the picked hours and moves on to the stores', async () => {
    suite.api.answer('PUT', '/users/me/onboarding-play-slots', { body: {} });
    suite.api.answer('GET', '/platforms/status', { body: [] });
    suite.api.answer('GET', '/discord/configured', { body: { configured: false } });
    const { page, errors } = await openSignedIn('/dashboard/?onboarding=1');
    const dialog = page.getByRole('dialog', { name: 'When do you usually play?' });
    await dialog.waitFor();
    await waitFor(async () => new URL(page.url()).search === '', 'the onboarding parameter dropped');
    await dialog.locator('[data-day="2"][data-hour="19"]').click();
    await dialog.locator('[data-day="5"][data-hour="14"]').hover();
    await shot(page, 'onboarding-schedule');
    await dialog.getByRole('button', { name: 'Continue' }).click();
    await page.getByRole('dialog', { name: 'Add games' }).waitFor();
    const [put] = suite.api.requestsTo('PUT', '/users/me/onboarding-play-slots');
    assert.deepEqual(put.json, { slots: [{ dayOfWeek: 2, hourUtc: 19 }] });
    await shot(page, 'onboarding-games');
    await page.getByRole('button', { name: 'Add games later' }).click();
    await page.getByRole('dialog', { name: 'Invite friends' }).waitFor();
    await shot(page, 'onboarding-friends');
    await page.getByRole('button', { name: 'Finish' }).click();
    await waitFor(async () => (await page.getByRole('dialog').count()) === 0, 'the wizard closed');
    const step = await page.evaluate(() => localStorage.getItem('quillmar.onboarding.step:u-1'));
    assert.equal(step, 'done');
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('shows the setup banner on the dashboard at the step the stores call for', async () => {
    suite.api.answer('GET', '/platforms/status', { body: [{ platform: 'steam', linked: true }] });
    suite.api.answer('GET', '/discord/configured', { body: { configured: false } });
    const { page } = await openSignedIn('/dashboard/', { storage: { 'quillmar.onboarding.step:u-1': 'done' } });
    const banner = page.locator('.setup-banner');
    await banner.getByText('Invite friends').waitFor();
    assert.equal(await banner.getAttribute('data-step'), '2');
    await shot(page, 'setup-banner');
    await banner.getByRole('button', { name: 'Skip for now' }).click();
    await banner.getByText('Plan a session', { exact: true }).first().waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem('quillmar.dashboard-setup.progress:u-1')), '2');
    await page.close();
  });
});
