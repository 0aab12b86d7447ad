// What a user sees with a realistic account, in headless Chromium at a wide and a small window:
// popovers and menus drawn above the page, a hue of its own for each friend, and the Discord
// setup line. Painting is checked by asking the page what lies on top at points of the element.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { waitFor } from '../lib/browser.mjs';
import { useUiSuite } from '../lib/ui-suite.mjs';

const USER = { id: 'u-1', email: 'ana@example.com', displayName: 'Ana Lima', avatarUrl: null, createdAt: '2026-01-01T00:00:00Z' };
const FRIENDS = [
  { id: '0f8fad5b-d9cb-469f-a165-70867728950e', displayName: 'Bruno Costa', avatarUrl: null },
  { id: '7c9e6679-7425-40de-944b-e07fc1f90ae7', displayName: 'Carla Dias', avatarUrl: null },
  { id: 'f47ac10b-58cc-4372-a567-0e02b2c3d479', displayName: 'Dora Eze', avatarUrl: null },
  { id: '9b2d4a61-3f0e-4c1a-8d5e-2a7b6c9d0e1f', displayName: 'Emil Fox', avatarUrl: null },
];
const WIDE = { width: 1280, height: 800 };
const SMALL = { width: 900, height: 640 };

const suite = useUiSuite('on-screen');

/** A signed-in account with friends, two linked stores and the setup banner on the dashboard. */
function realisticAccount({ discordStatus = null } = {}) {
  suite.api.answer('GET', '/auth/me', { body: USER });
  suite.api.answer('GET', '/games', { body: [], headers: { 'x-library-total': '0' } });
  suite.api.answer('GET', '/friends', { body: { friends: FRIENDS, pendingIncoming: [], pendingOutgoing: [] }, headers: { 'x-friends-total': String(FRIENDS.length) } });
  suite.api.answer('GET', '/platforms/status', { body: [{ platform: 'steam', linked: true }, { platform: 'epic', linked: true }] });
  suite.api.answer('GET', '/discord/configured', { body: { configured: discordStatus !== null } });
  if (discordStatus) suite.api.answer('GET', '/discord/status', { body: discordStatus });
  suite.api.answer('GET', '/notifications/unread-count', { body: { count: 2 } });
  suite.api.answer('GET', '/notifications', {
    body: {
      items: [
        { id: 'n1', title: 'Bruno invited you', body: 'Friday 20:00', createdAt: '2026-12-15T09:05:00Z', readAt: null, actionUrl: null },
        { id: 'n2', title: 'Carla accepted your friend request', body: 'Say hi!', createdAt: '2026-12-14T09:05:00Z', readAt: null, actionUrl: null },
      ],
    },
  });
}

async function openSignedIn(path, { viewport = WIDE, answers = {} } = {}) {
  const s = await suite.browser.newPage({ viewport, answers: { auth_get_token: { value: 'tok-1' }, 'plugin:updater|check': { value: null }, ...answers } });
  // The pages share one profile: start each from an empty store, not the previous page's cached answers.
  await s.page.addInitScript(() => {
    localStorage.clear();
    localStorage.setItem('quillmar.onboarding.step:u-1', 'done');
  });
  await s.page.goto(suite.site.url + path);
  await s.page.locator('.launcher__frame:not(.launcher__frame--hidden)').waitFor({ timeout: 15_000 });
  return s;
}

/** The points of the element's visible box (a 4 by 4 grid) where something else is drawn on top. */
function coveredPoints(locator) {
  return locator.evaluate((el) => {
    const r = el.getBoundingClientRect();
    // Clear of the rounded corners, where the page below shows through by design.
    const inset = 12;
    const left = Math.max(r.left, 0) + inset;
    const right = Math.min(r.right, window.innerWidth) - inset;
    const top = Math.max(r.top, 0) + inset;
    const bottom = Math.min(r.bottom, window.innerHeight) - inset;
    const covered = [];
    for (let i = 0; i < 4; i++) {
      for (let j = 0; j < 4; j++) {
        const x = left + ((right - left) * i) / 3;
        const y = top + ((bottom - top) * j) / 3;
        const hit = document.elementFromPoint(x, y);
        if (!hit || !el.contains(hit)) covered.push(`${Math.round(x)},${Math.round(y)} under ${hit ? hit.className || hit.tagName : 'nothing'}`);
      }
    }
    return covered;
  });
}

describe('popovers and menus paint above the page', () => {
  for (const viewport of [WIDE, SMALL]) {
    it(`the notification popover covers the setup banner at ${viewport.width}x${viewport.height}`, async () => {
      realisticAccount();
      const { page, errors } = await openSignedIn('/dashboard/', { viewport });
      await page.locator('.setup-banner').waitFor();
      await page.getByRole('button', { name: 'Notifications' }).click();
      const popover = page.getByRole('dialog', { name: 'Notifications' });
      await popover.getByText('Bruno invited you').waitFor();
      assert.deepEqual(await coveredPoints(popover), []);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }

  it('the updater popover covers the setup banner', async () => {
    realisticAccount();
    const update = { rid: 1, version: '1.4.0', date: '2026-12-01', body: 'Faster library sync\nand a much longer list of notes\nthat reach well into the page' };
    const { page } = await openSignedIn('/dashboard/', { viewport: SMALL, answers: { 'plugin:updater|check': { value: update } } });
    await page.locator('.setup-banner').waitFor();
    await page.getByRole('button', { name: 'Update available' }).click();
    const popover = page.getByRole('dialog', { name: 'Updates' });
    await popover.getByText('Version 1.4.0 is ready').waitFor();
    assert.deepEqual(await coveredPoints(popover), []);
    await page.close();
  });

  it('a session row menu covers the rows below it, past ones too', async () => {
    realisticAccount();
    const day = 86_400_000;
    const session = (id, at) => ({
      id,
      creatorId: 'u-1',
      creator: { displayName: 'Ana Lima' },
      title: `Session ${id}`,
      hostNotes: null,
      scheduledAt: new Date(Date.now() + at).toISOString(),
      seriesId: 'series-1',
      joinPolicy: 'INVITE',
      gameId: 'g-1',
      game: { title: 'Deep Rock' },
      participants: [{ userId: 'u-1', status: 'ACCEPTED', user: { displayName: 'Ana Lima' } }],
    });
    const sessions = [session('a', 2 * day), session('b', 3 * day), session('c', 4 * day), session('p1', -2 * day), session('p2', -3 * day), session('p3', -4 * day)];
    suite.api.answer('GET', '/sessions', { body: sessions, headers: { 'x-sessions-total': String(sessions.length) } });
    const { page } = await openSignedIn('/sessions/index.html');
    const panel = page.locator('[data-tab-panel="sessions"]');
    await panel.locator('#session-a').waitFor();
    await panel.locator('.session-past__toggle').click();
    for (const id of ['a', 'p1']) {
      await panel.locator(`#session-${id}`).getByRole('button', { name: 'More session actions' }).click();
      const menu = panel.locator(`#session-${id}`).getByRole('menu');
      await menu.waitFor();
      assert.deepEqual(await coveredPoints(menu), [], `the menu of ${id}`);
      await page.keyboard.press('Escape');
      await panel.locator(`#session-${id}`).getByRole('button', { name: 'More session actions' }).click();
      await waitFor(async () => (await menu.count()) === 0, `the menu of ${id} closed`);
    }
    await page.close();
  });

  it('the context menu covers the header and the setup banner', async () => {
    realisticAccount();
    const { page } = await openSignedIn('/dashboard/', { viewport: SMALL });
    const banner = page.locator('.setup-banner');
    await banner.waitFor();
    const box = await banner.boundingBox();
    await page.mouse.click(box.x + 20, box.y + 4, { button: 'right' });
    const menu = page.getByRole('menu');
    await menu.waitFor();
    assert.deepEqual(await coveredPoints(menu), []);
    await page.close();
  });
});

describe('friends', () => {
  it('draws each friend\'s initials on a hue of their own', async () => {
    realisticAccount();
    const { page } = await openSignedIn('/friends/index.html');
    const panel = page.locator('[data-tab-panel="friends"]');
    await panel.locator('.friends-list__name', { hasText: 'Emil Fox' }).waitFor();
    const fills = await panel.locator('.friends-list__row .friend-avatar').evaluateAll((els) => els.map((el) => getComputedStyle(el).backgroundImage));
    assert.equal(fills.length, FRIENDS.length);
    assert.equal(new Set(fills).size, FRIENDS.length, `one fill per friend: ${fills.join(' | ')}`);
    await page.close();
  });
});

describe('setup banner', () => {
  it('shows step 2 to a user with friends and two stores until an invite is sent or skipped, and no bare "Connected as"', async () => {
    realisticAccount({ discordStatus: { linked: true } });
    const { page } = await openSignedIn('/dashboard/');
    const banner = page.locator('.setup-banner');
    await banner.getByText('Step 2 of 3').waitFor();
    await banner.locator('.discord-setup__step[data-done]').first().waitFor();
    const lines = await banner.locator('.discord-setup__muted').allTextContents();
    assert.ok(!lines.some((l) => /^Connected as\s*$/.test(l.trim())), `lines: ${JSON.stringify(lines)}`);
    await page.close();
  });
});
