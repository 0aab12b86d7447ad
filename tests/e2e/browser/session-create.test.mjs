// Creating a session in headless Chromium against the fake service, with the browser's time zone
// emulated: the heatmap's fallback range and the date-time picker are wall-clock times in that
// zone, and the service must receive the exact UTC instants.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { waitFor } from '../lib/browser.mjs';
import { USER, useUiSuite } from '../lib/ui-suite.mjs';

const ZONE = 'Asia/Kolkata'; // UTC+05:30, no daylight saving
// Wednesday 3 January 2024, 17:30 in Kolkata.
const NOW = new Date('2024-01-03T12:00:00Z');
// Signed up before the test's clock.
const ANA = { ...USER, createdAt: '2023-01-01T00:00:00Z' };
const FRIEND = { id: 'f-1', displayName: 'Bruno Costa', avatarUrl: null };
const grid = () => Array.from({ length: 7 }, () => Array(24).fill(0));

const suite = useUiSuite('create', { browserOptions: { timezoneId: ZONE } });

function scriptService() {
  suite.api.answer('GET', '/auth/me', { body: ANA });
  suite.api.answer('GET', '/friends', {
    body: { friends: [FRIEND], pendingIncoming: [], pendingOutgoing: [] },
    headers: { 'x-friends-total': '1' },
  });
  suite.api.answer('GET', '/games', { body: [], headers: { 'x-library-total': '0' } });
  suite.api.answer('POST', '/games/shared', {
    body: [
      { id: 'g-1', title: 'Valheim', genre: 'Survival', coverUrl: null, storeMaxPlayers: 10, steamStoreCategories: [], epicCategoryPaths: [] },
      { id: 'g-2', title: 'Deep Rock Galactic', genre: 'Co-op', coverUrl: null, storeMaxPlayers: 4, steamStoreCategories: [], epicCategoryPaths: [] },
    ],
  });
  // Nobody has played yet: the range falls back to Friday 18:00 to 21:00.
  suite.api.answer('GET', '/telemetry/weekly-activity', {
    body: {
      layers: [
        { userId: 'u-1', included: true, grid: grid(), totalMinutes: 0, scheduleMaturity: 'observed' },
        { userId: 'f-1', included: true, grid: grid(), totalMinutes: 0, scheduleMaturity: 'observed' },
      ],
      sweetSpot: null,
      windowDays: 28,
    },
  });
  suite.api.answer('GET', '/discord/configured', { body: { configured: false } });
}

describe('session creation', () => {
  it('posts Friday 18:00 in the emulated zone as its UTC instant, stays on a failed channel post, then posts the picked start', async () => {
    scriptService();
    suite.api.answer(
      'POST',
      '/sessions',
      { status: 201, body: { id: 's-1', discordChannelPost: 'failed', discordChannelPostError: 'Missing Access' } },
      { times: 1 },
    );
    suite.api.answer('POST', '/sessions', { status: 201, body: { id: 's-2' } });
    const { page, errors } = await suite.browser.newPage({ shell: false });
    await page.clock.setFixedTime(NOW);
    await page.addInitScript(() => localStorage.setItem('quillmar_token', 'tok-1'));
    await page.goto(suite.site.url + '/sessions/new/');

    await page.getByRole('heading', { name: 'Plan a game' }).waitFor({ timeout: 15_000 });
    // Chromium reports the zone by its older name.
    assert.ok(['Asia/Kolkata', 'Asia/Calcutta'].includes(await page.evaluate(() => Intl.DateTimeFormat().resolvedOptions().timeZone)));
    await page.getByRole('button', { name: 'Add Bruno Costa as participant' }).click();
    await page.getByRole('button', { name: 'Select Valheim' }).click();
    await page.getByText('Selected range:').waitFor();
    assert.match(await page.getByText('Selected range:').textContent(), /^Selected range: Fri 18:00 - Fri 21:00\.$/);
    await page.getByLabel('Recurrence').selectOption('WEEKLY');
    // Typed key by key, cleared, and kept within 2..52 only once the box is left.
    const occurrences = page.getByLabel('Occurrences');
    await occurrences.fill('');
    assert.equal(await occurrences.inputValue(), '');
    await occurrences.pressSequentially('10');
    assert.equal(await occurrences.inputValue(), '10');
    await occurrences.fill('');
    await occurrences.pressSequentially('70');
    assert.equal(await occurrences.inputValue(), '70');
    await occurrences.blur();
    assert.equal(await occurrences.inputValue(), '52');

    await page.getByRole('button', { name: 'Create session for Valheim' }).click();
    await page.getByText(/^Session was saved\. Discord channel post did not go through: Missing Access\./).waitFor();
    const first = suite.api.requestsTo('POST', '/sessions')[0];
    assert.deepEqual(first.json, {
      gameId: 'g-1',
      scheduledAt: '2024-01-05T12:30:00.000Z',
      title: 'Valheim',
      hostNotes: null,
      participantUserIds: ['f-1'],
      recurrence: 'WEEKLY',
      occurrences: 52,
      discordInviteMode: 'friends',
      discordGuildId: null,
      discordChannelId: null,
    });
    assert.match(page.url(), /\/sessions\/new\/$/);

    // Fine-tune: Saturday at 20:35 in the calendar.
    await page.getByRole('button', { name: 'Session start (fine-tune in calendar)' }).click();
    await page.locator('.sc-dtp-day[data-date="2024-01-06"]').click();
    await page.getByLabel('Time (h)').selectOption('20');
    await page.getByLabel('Time (min)').selectOption('35');
    await page.getByRole('button', { name: 'Done' }).click();
    assert.equal(
      await page.getByRole('button', { name: 'Session start (fine-tune in calendar)' }).textContent(),
      'Sat, Jan 6, 2024, 20:35',
    );
    await page.getByRole('button', { name: 'Create session for Valheim' }).click();
    await waitFor(() => suite.api.requestsTo('POST', '/sessions').length === 2 || undefined, 'the second create');
    assert.equal(suite.api.requestsTo('POST', '/sessions')[1].json.scheduledAt, '2024-01-06T15:05:00.000Z');
    await page.waitForURL(/\/sessions\/(index\.html)?#session-s-2$/);
    assert.deepEqual(errors, []);
    await page.close();
  });
});
