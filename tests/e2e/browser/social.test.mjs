// The friends and sessions pages in headless Chromium inside the launcher, against the fake
// service: the user search with its debounce, sending an invitation, answering a request with the
// list refetched, and the sessions list with the drawer opened from the URL fragment.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { waitFor } from '../lib/browser.mjs';
import { useUiSuite } from '../lib/ui-suite.mjs';

const friend = (id, displayName) => ({ id, displayName, avatarUrl: null });
const SESSION_ID = '0f8fad5b-d9cb-469f-a165-70867728950e';

const suite = useUiSuite('social');
const { openSignedIn } = suite;

const tabPanel = (page, tab) => page.locator(`[data-tab-panel="${tab}"]`);

describe('friends page', () => {
  it('searches from two characters, sends an invitation and refetches the friends', async () => {
    let friends = [friend('f-1', 'Bruno Costa')];
    suite.api.answer('GET', '/friends', () => ({
      body: { friends, pendingIncoming: [], pendingOutgoing: [] },
      headers: { 'x-friends-total': String(friends.length) },
    }));
    suite.api.answer('GET', '/users/search', (req) => ({ body: { users: req.query.displayName === 'Ca' ? [{ id: 'u-9', displayName: 'Carla Dias' }] : [] } }));
    suite.api.answer('POST', '/friends/request', () => {
      friends = [...friends, friend('u-9', 'Carla Dias')];
      return { status: 201, body: {} };
    });
    const { page, errors } = await openSignedIn('/friends/index.html');
    const panel = tabPanel(page, 'friends');
    await panel.locator('.friends-list__name', { hasText: 'Bruno Costa' }).waitFor();

    const input = panel.getByLabel('Search by display name');
    await input.fill('C');
    // Well past the 300 ms wait: one character never searches.
    await new Promise((r) => setTimeout(r, 700));
    assert.equal(suite.api.requestsTo('GET', '/users/search').length, 0);

    await input.fill('Ca');
    const result = panel.locator('.friend-search__result', { hasText: 'Carla Dias' });
    await result.waitFor();
    assert.deepEqual(suite.api.requestsTo('GET', '/users/search').map((r) => r.query.displayName), ['Ca']);

    const listedBefore = suite.api.requestsTo('GET', '/friends').length;
    await result.getByRole('button', { name: 'Send invitation' }).click();
    await panel.getByRole('status').filter({ hasText: 'Invitation sent.' }).waitFor();
    assert.deepEqual(suite.api.requestsTo('POST', '/friends/request')[0].json, { userId: 'u-9' });
    assert.equal(await input.inputValue(), '');
    await panel.locator('.friends-list__name', { hasText: 'Carla Dias' }).waitFor();
    assert.ok(suite.api.requestsTo('GET', '/friends').length > listedBefore, 'the friends list was fetched again');
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('accepts an incoming request and shows the list the service sends next', async () => {
    let accepted = false;
    suite.api.answer('GET', '/friends', () => ({
      body: accepted
        ? { friends: [friend('f-2', 'Dora Eze')], pendingIncoming: [], pendingOutgoing: [] }
        : { friends: [], pendingIncoming: [{ id: 'req-7', sender: { displayName: 'Dora Eze' } }], pendingOutgoing: [] },
      headers: { 'x-friends-total': accepted ? '1' : '0' },
    }));
    suite.api.answer('POST', '/friends/req-7/accept', () => {
      accepted = true;
      return { body: {} };
    });
    const { page } = await openSignedIn('/friends/index.html');
    const panel = tabPanel(page, 'friends');
    await panel.getByText('You have no friends yet.').waitFor();
    await panel.locator('.request-list__row', { hasText: 'Dora Eze' }).getByRole('button', { name: 'Accept' }).click();
    await panel.locator('.friends-list__name', { hasText: 'Dora Eze' }).waitFor();
    await panel.getByText('No pending invitations.').waitFor();
    assert.equal(suite.api.requestsTo('POST', '/friends/req-7/accept').length, 1);
    await page.close();
  });
});

describe('sessions page', () => {
  it('opens the drawer of the fragment and refetches the sessions after Accept', async () => {
    let status = 'INVITED';
    const scheduledAt = new Date(Date.now() + 3 * 86_400_000).toISOString();
    suite.api.answer('GET', '/sessions', () => ({
      body: [
        {
          id: SESSION_ID,
          creatorId: 'u-2',
          creator: { displayName: 'Bruno Costa' },
          title: null,
          hostNotes: 'Bring snacks',
          scheduledAt,
          seriesId: null,
          joinPolicy: 'INVITE',
          gameId: 'g-1',
          game: { title: 'Deep Rock' },
          participants: [{ userId: 'u-1', status, user: { displayName: 'Ana Lima' } }],
        },
      ],
      headers: { 'x-sessions-total': '1' },
    }));
    suite.api.answer('PATCH', `/sessions/${SESSION_ID}/participation`, () => {
      status = 'ACCEPTED';
      return { body: {} };
    });
    const { page, errors } = await openSignedIn(`/sessions/index.html#session-${SESSION_ID}`);
    const drawer = page.getByRole('dialog', { name: 'Deep Rock' });
    await drawer.waitFor();
    await drawer.getByText('Bring snacks').waitFor();
    await drawer.getByText('Pending').waitFor();
    const before = suite.api.requestsTo('GET', '/sessions').length;
    await drawer.getByRole('button', { name: 'Accept' }).click();
    await drawer.getByText('Accepted', { exact: true }).waitFor();
    assert.deepEqual(suite.api.requestsTo('PATCH', `/sessions/${SESSION_ID}/participation`)[0].json, { status: 'ACCEPTED' });
    await waitFor(() => suite.api.requestsTo('GET', '/sessions').length > before || undefined, 'the sessions refetched');
    await tabPanel(page, 'sessions').locator(`#session-${SESSION_ID} .session-badge`, { hasText: 'Joined' }).waitFor();

    await drawer.getByRole('button', { name: 'Close' }).click();
    await drawer.waitFor({ state: 'detached' });
    assert.equal(new URL(page.url()).hash, '');
    assert.deepEqual(errors, []);
    await page.close();
  });
});
