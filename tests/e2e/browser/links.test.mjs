// Linking Steam, Discord and Epic Games in an ordinary browser (no shell), against the fake
// service, which also stands in for the stores' sign-in pages: each stand-in page sends the
// browser straight back to the site with the result, as the service's redirect would.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { waitFor } from '../lib/browser.mjs';
import { ACCESS, REFRESH, USER, useUiSuite } from '../lib/ui-suite.mjs';

const live = useUiSuite('links');

/** The signed-in user's service, with `statuses` as the linked stores. */
function scriptService(statuses = []) {
  const { api } = live;
  api.answer('GET', '/auth/me', { body: USER });
  api.answer('GET', '/platforms/status', { body: statuses });
  api.answer('GET', '/games', { body: [], headers: { 'x-library-total': '0' } });
  api.answer('GET', '/friends', { body: { friends: [], pendingIncoming: [], pendingOutgoing: [] }, headers: { 'x-friends-total': '0' } });
  api.answer('GET', '/sessions', { body: [], headers: { 'x-sessions-total': '0' } });
  api.answer('GET', '/platforms/epic/start', { body: { url: `${api.url}/stand-in/epic` } });
}

/** A page of an ordinary browser, signed in through its own storage, with `storage` set too. */
async function openSignedIn(path, storage = {}) {
  const s = await live.browser.newPage({ shell: false });
  // The browser's storage outlives a page: start from none of the last test's.
  await s.page.goto(live.site.url + '/404.html');
  await s.page.evaluate(() => localStorage.clear());
  await s.page.addInitScript(
    ([token, refresh, extra]) => {
      localStorage.setItem('quillmar_token', token);
      localStorage.setItem('quillmar_refresh_v1', refresh);
      for (const [k, v] of Object.entries(extra)) localStorage.setItem(k, v);
    },
    [ACCESS, REFRESH, storage],
  );
  await s.page.goto(live.site.url + path);
  await s.page.locator('.launcher__frame:not(.launcher__frame--hidden)').waitFor({ timeout: 15_000 });
  return s;
}

/** Discord set up at the service, whose link goes through a stand-in page that answers `standIn`. */
function scriptDiscord(status, standIn) {
  const { api } = live;
  api.answer('GET', '/discord/configured', { body: { configured: true } });
  api.answer('GET', '/discord/status', status);
  api.answer('GET', '/discord/oauth/start', { body: { url: `${api.url}/stand-in/discord` } });
  api.answer('GET', '/stand-in/discord', standIn);
}

/** One visit to the Discord stand-in, its return path spent, and no page errors. */
async function assertDiscordRoundTrip(page, errors) {
  assert.equal(live.api.requestsTo('GET', '/stand-in/discord').length, 1);
  assert.equal(await page.evaluate(() => sessionStorage.getItem('quillmar:discordLinkReturnTo')), null);
  assert.deepEqual(errors, []);
}

const where = (page) => page.evaluate(() => location.pathname + location.search);

describe('account links in an ordinary browser', () => {
  it('Steam: the page goes to the sign-in page and the setup reads the result it comes back with', async () => {
    scriptService();
    const { api, site } = live;
    api.answer('GET', '/discord/configured', { body: { configured: false } });
    api.answer('GET', '/steam/openid/start', { body: { url: `${api.url}/stand-in/steam` } });
    api.answer('GET', '/stand-in/steam', { status: 302, headers: { Location: `${site.url}/dashboard/?steamLinked=1` } });
    const { page, errors } = await openSignedIn('/dashboard/', { [`quillmar.onboarding.step:${USER.id}`]: 'games' });
    const wizard = page.getByRole('dialog', { name: 'Add games' });
    await wizard.getByRole('button', { name: 'Sign in with Steam' }).click();
    await waitFor(() => api.requestsTo('GET', '/stand-in/steam').length === 1, 'the Steam stand-in page');
    await wizard.getByText('Steam account connected. You can sync library below.').waitFor({ timeout: 15_000 });
    assert.equal(await where(page), '/dashboard/');
    // The start URL came from the service, asked with the user's token; nothing asked for a shell.
    assert.equal(api.requestsTo('GET', '/steam/openid/start')[0].headers.authorization, `Bearer ${ACCESS}`);
    assert.equal(await page.getByText(/Not running inside the Quillmar shell/).count(), 0);
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('Discord: the return path written before leaving brings the page back where the link started', async () => {
    scriptService([{ platform: 'steam', linked: true, accountId: '7656' }]);
    const { site } = live;
    let linked = false;
    // The service sends a browser's Discord link back to the account page.
    scriptDiscord(
      () => ({ body: linked ? { linked: true, discordUsername: 'ana', discordGlobalName: 'Ana' } : { linked: false } }),
      () => {
        linked = true;
        return { status: 302, headers: { Location: `${site.url}/account/?discordLinked=1` } };
      },
    );
    const { page, errors } = await openSignedIn('/dashboard/');
    // The setup banner's second step holds the Discord panel; its way back is the dashboard.
    await page.getByText('1. Link your Discord account').waitFor({ timeout: 15_000 });
    await page.getByRole('button', { name: 'Connect Discord' }).click();
    await page.getByText('Connected as Ana (@ana)').waitFor({ timeout: 20_000 });
    assert.equal(await where(page), '/dashboard/');
    await assertDiscordRoundTrip(page, errors);
    await page.close();
  });

  it('Discord: a link that fails brings the page back where it started, which says so', async () => {
    scriptService();
    const { site } = live;
    // The user turns Discord down; the service sends a browser's Discord link back to the account page.
    scriptDiscord({ body: { linked: false } }, { status: 302, headers: { Location: `${site.url}/account/?discordError=access_denied` } });
    const { page, errors } = await openSignedIn('/account/');
    await page.getByRole('button', { name: 'Connect Discord for invites' }).click();
    await page.getByText('Could not connect Discord. Try again from Account.').waitFor({ timeout: 20_000 });
    assert.equal(await page.evaluate(() => location.pathname), '/account/');
    await assertDiscordRoundTrip(page, errors);
    await page.close();
  });

  it('Epic Games: a popup brings the code back and the service links it', async () => {
    scriptService();
    const { api, site } = live;
    api.answer('GET', '/discord/configured', { body: { configured: false } });
    api.answer('GET', '/stand-in/epic', { status: 302, headers: { Location: `${site.url}/404.html?code=epic-code-1` } });
    api.answer('POST', '/platforms/epic/link', { body: {} });
    const { page, errors } = await openSignedIn('/games/');
    await page.getByRole('button', { name: 'Add games' }).click();
    const dialog = page.getByTestId('add-game-modal');
    await dialog.getByRole('tab', { name: 'Epic' }).click();
    const popupOpened = page.waitForEvent('popup');
    await dialog.getByRole('button', { name: 'Sign in with Epic Games' }).click();
    const popup = await popupOpened;
    await dialog.getByText('Epic Games account connected!').waitFor({ timeout: 15_000 });
    await waitFor(() => popup.isClosed(), 'the popup to close');
    assert.deepEqual(api.requestsTo('POST', '/platforms/epic/link').map((r) => r.json), [{ code: 'epic-code-1' }]);
    assert.equal(api.requestsTo('POST', '/platforms/epic/link')[0].headers.authorization, `Bearer ${ACCESS}`);
    assert.deepEqual(errors, []);
    await page.close();
  });
});
