// What a user sees with a realistic account, in headless Chromium at a wide and a small window:
// the header's popovers and the context menu drawn above the page. Painting is checked by asking
// the page what lies on top at points of the element. The pages' own menus, and the names and
// faces on screen, have suites of their own beside this one.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { coveredPoints, size, useOnScreenSuite, VIEWPORTS } from '../lib/on-screen.mjs';

const { realisticAccount, openSignedIn } = useOnScreenSuite('on-screen');

describe('popovers and menus paint above the page', () => {
  for (const viewport of VIEWPORTS) {
    it(`the notification popover covers the setup banner at ${size(viewport)}`, async () => {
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

    it(`the updater popover covers the setup banner at ${size(viewport)}`, async () => {
      realisticAccount();
      const update = { rid: 1, version: '1.4.0', date: '2026-12-01', body: 'Faster library sync\nand a much longer list of notes\nthat reach well into the page' };
      const { page } = await openSignedIn('/dashboard/', { viewport, answers: { 'plugin:updater|check': { value: update } } });
      await page.locator('.setup-banner').waitFor();
      await page.getByRole('button', { name: 'Update available' }).click();
      const popover = page.getByRole('dialog', { name: 'Updates' });
      await popover.getByText('Version 1.4.0 is ready').waitFor();
      assert.deepEqual(await coveredPoints(popover), []);
      await page.close();
    });

    it(`the context menu covers the header and the setup banner at ${size(viewport)}`, async () => {
      realisticAccount();
      const { page } = await openSignedIn('/dashboard/', { viewport });
      const banner = page.locator('.setup-banner');
      await banner.waitFor();
      const box = await banner.boundingBox();
      await page.mouse.click(box.x + 20, box.y + 4, { button: 'right' });
      const menu = page.getByRole('menu');
      await menu.waitFor();
      assert.deepEqual(await coveredPoints(menu), []);
      await page.close();
    });
  }
});
