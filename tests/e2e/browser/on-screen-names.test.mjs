// Names and faces with a realistic account in headless Chromium: every place that draws a
// friend's initials (the friends page, the rail, the compact dock, session creation's participant
// grid and a session's invite grid) keeps each friend's own hue, clearly apart for ids handed out
// in sequence; and a Discord status without names leaves no bare or blank name line.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { FRIENDS, SMALL, useOnScreenSuite } from '../lib/on-screen.mjs';

const { suite, answer, realisticAccount, ownSessions, sessionCreateService, openSignedIn } = useOnScreenSuite('on-screen-names');

describe('Discord lines of a status without names', () => {
  it('the setup banner shows step 2 to a user with friends and two stores until an invite is sent or skipped, and no bare "Connected as"', async () => {
    realisticAccount({ discordStatus: { linked: true } });
    const { page } = await openSignedIn('/dashboard/');
    const banner = page.locator('.setup-banner');
    await banner.getByText('Step 2 of 3').waitFor();
    await banner.locator('.discord-setup__step[data-done]').first().waitFor();
    const lines = await banner.locator('.discord-setup__muted').allTextContents();
    assert.ok(!lines.some((l) => /^Connected as\s*$/.test(l.trim())), `lines: ${JSON.stringify(lines)}`);
    await page.close();
  });

  it('the account page shows no blank account name in its Discord section', async () => {
    realisticAccount({ discordStatus: { linked: true } });
    answer('GET', '/users/me/notification-preferences', {
      body: { emailEnabled: true, inAppEnabled: true, desktopOsEnabled: false, reminderOffsetsMinutes: [60], startingSoonOffsetMinutes: 15, eventChannelPrefs: {} },
    });
    const { page } = await openSignedIn('/account/index.html');
    const discord = page.locator('[data-section="discord"]');
    await discord.getByRole('button', { name: 'Disconnect' }).waitFor({ timeout: 15_000 });
    const names = await discord.locator('.discord-account__names > *').allTextContents();
    assert.ok(names.every((n) => n.trim() !== ''), `names: ${JSON.stringify(names)}`);
    await page.close();
  });
});

/** The hue (0..359) of the first colour of each element's background gradient; null for a grey. */
function gradientHues(locator) {
  return locator.evaluateAll((els) =>
    els.map((el) => {
      const m = /rgb\((\d+), (\d+), (\d+)\)/.exec(getComputedStyle(el).backgroundImage);
      if (!m) return null;
      const [r, g, b] = m.slice(1).map((v) => Number(v) / 255);
      const max = Math.max(r, g, b);
      const d = max - Math.min(r, g, b);
      if (d === 0) return null;
      const sector = max === r ? ((g - b) / d + 6) % 6 : max === g ? (b - r) / d + 2 : (r - g) / d + 4;
      return Math.round(sector * 60) % 360;
    }),
  );
}

/** One avatar per friend, each on a hue, no two within 20 degrees of each other round the wheel. */
async function assertHuesApart(locator, where) {
  await locator.nth(FRIENDS.length - 1).waitFor({ timeout: 15_000 });
  const hues = await gradientHues(locator);
  assert.equal(hues.length, FRIENDS.length, `${where}: one avatar per friend`);
  assert.ok(hues.every((h) => h !== null), `${where}: each avatar on a hue: ${JSON.stringify(hues)}`);
  for (let i = 0; i < hues.length; i++) {
    for (let j = i + 1; j < hues.length; j++) {
      const apart = Math.abs(hues[i] - hues[j]);
      assert.ok(Math.min(apart, 360 - apart) >= 20, `${where}: hues ${JSON.stringify(hues)} too close`);
    }
  }
}

describe("friends' avatars", () => {
  it("draw each friend's initials on a hue of their own, on the friends page and in the rail", async () => {
    realisticAccount();
    const { page } = await openSignedIn('/friends/index.html');
    const panel = page.locator('[data-tab-panel="friends"]');
    await panel.locator('.friends-list__name', { hasText: 'Emil Fox' }).waitFor();
    const fills = await panel.locator('.friends-list__row .friend-avatar').evaluateAll((els) => els.map((el) => getComputedStyle(el).backgroundImage));
    assert.equal(fills.length, FRIENDS.length);
    assert.equal(new Set(fills).size, FRIENDS.length, `one fill per friend: ${fills.join(' | ')}`);
    await assertHuesApart(panel.locator('.friends-list__row .friend-avatar'), 'the friends page');
    await assertHuesApart(page.locator('.launcher__rail .friend-avatar'), 'the rail');
    await page.close();
  });

  it('keep their hues in the compact dock', async () => {
    realisticAccount();
    const { page } = await openSignedIn('/dashboard/', { viewport: SMALL });
    await assertHuesApart(page.locator('.social-dock__avatars .friend-avatar'), 'the dock');
    await page.close();
  });

  it("keep their hues in session creation's participant grid and in a session's invite grid", async () => {
    realisticAccount();
    sessionCreateService();
    ownSessions();
    const { page } = await openSignedIn('/sessions/new/');
    await assertHuesApart(page.locator('.participant-grid__friend .friend-avatar'), 'session creation');
    await page.goto(suite.site.url + '/sessions/index.html#session-a');
    await assertHuesApart(page.locator('.session-drawer .friend-avatar'), 'the session drawer');
    await page.close();
  });
});
