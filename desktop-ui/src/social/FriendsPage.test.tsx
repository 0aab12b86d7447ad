import { fireEvent, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { json } from '../testing/fakeApi';
import { emptyWeekGrid } from '../time/zones';
import { FriendsPage } from './FriendsPage';
import { advance, fakeApiForEachTest, renderWithQueryClient } from './testing';

const fake = fakeApiForEachTest();

const wait = (ms: number) => advance(ms);

const friends = Array.from({ length: 65 }, (_, i) => ({ id: `f${String(i).padStart(2, '0')}`, displayName: `Friend ${String(i).padStart(2, '0')}`, avatarUrl: null }));

function serveFriends(list = friends, extra: Record<string, unknown> = {}) {
  fake.on('GET /friends', (req) => {
    const offset = Number(req.url.searchParams.get('offset'));
    const limit = Number(req.url.searchParams.get('limit'));
    return json(
      200,
      { friends: list.slice(offset, offset + limit), pendingIncoming: [], pendingOutgoing: [], ...extra },
      { 'x-friends-total': String(list.length) },
    );
  });
}

const renderPage = () => renderWithQueryClient(<FriendsPage viewer={{ id: 'me', activityTimezone: 'UTC' }} />);
const shownFriends = () => document.querySelectorAll('.friends-list li').length;

/** The buttons that answer a request, what they send and the lists that show them. */
const REQUEST_ANSWERS: [string, string, Record<string, unknown>][] = [
  ['Accept', 'POST /friends/r1/accept', { pendingIncoming: [{ id: 'r1', sender: { displayName: 'Pia' } }] }],
  ['Decline', 'POST /friends/r1/reject', { pendingIncoming: [{ id: 'r1', sender: { displayName: 'Pia' } }] }],
  ['Cancel', 'DELETE /friends/r1', { pendingOutgoing: [{ id: 'r1', receiver: { displayName: 'Pia' } }] }],
];

describe('friends page', () => {
  it('grows the list 30, 60, 65 with "Load more"', async () => {
    serveFriends();
    renderPage();
    await wait(10);
    expect([shownFriends(), screen.getByText('Showing 30 of 65').textContent]).toEqual([30, 'Showing 30 of 65']);
    fireEvent.click(screen.getByText('Load more'));
    await wait(10);
    expect(shownFriends()).toBe(60);
    expect(screen.getByText('Showing 60 of 65')).toBeTruthy();
    fireEvent.click(screen.getByText('Load more'));
    await wait(10);
    expect(shownFriends()).toBe(65);
    expect(screen.queryByText('Load more')).toBeNull();
  });

  it('starts a new friends search from the first page, asking nothing at the old offsets', async () => {
    serveFriends();
    renderPage();
    await wait(10);
    fireEvent.click(screen.getByText('Load more'));
    await wait(10);
    expect(shownFriends()).toBe(60);
    fireEvent.change(screen.getByLabelText('Search friends…'), { target: { value: ' Friend 1 ' } });
    await wait(310);
    await wait(10);
    const searched = fake.seen.filter((r) => r.method === 'GET' && r.url.searchParams.get('search') === 'Friend 1');
    expect(searched.map((r) => r.url.searchParams.get('offset'))).toEqual(['0']);
    expect(shownFriends()).toBe(30);
  });

  it('says "Loading…" while the first page loads, and only then that the lists are empty', async () => {
    let answer: (() => void) | null = null;
    fake.on('GET /friends', () => new Promise((resolve) => (answer = () => resolve(json(200, { friends: [], pendingIncoming: [], pendingOutgoing: [] })))));
    renderPage();
    await wait(10);
    expect(screen.getByText('Loading…')).toBeTruthy();
    expect([screen.queryByText('You have no friends yet.'), screen.queryByText('No pending invitations.')]).toEqual([null, null]);
    answer!();
    await wait(10);
    expect(screen.queryByText('Loading…')).toBeNull();
    expect([screen.getByText('You have no friends yet.'), screen.getByText('No pending invitations.')]).toHaveLength(2);
  });

  it('says the friends list failed to load instead of showing no friends', async () => {
    fake.on('GET /friends', () => json(500, { message: 'Friends are resting' }));
    renderPage();
    await wait(10);
    expect(screen.getByRole('alert').textContent).toBe('Friends are resting');
    expect(screen.queryByText('You have no friends yet.')).toBeNull();
  });

  it('searches users only from two characters, 300 ms after the last keystroke', async () => {
    serveFriends([]);
    fake.on('GET /users/search', (req) => json(200, { users: [{ id: 'u9', displayName: `Found ${req.url.searchParams.get('displayName')}` }] }));
    renderPage();
    await wait(10);
    const input = screen.getByLabelText('Search by display name');
    fireEvent.change(input, { target: { value: 'a' } });
    await wait(1000);
    expect(fake.count('GET /users/search')).toBe(0);
    fireEvent.change(input, { target: { value: ' ab ' } });
    await wait(299);
    expect(fake.count('GET /users/search')).toBe(0);
    await wait(1);
    expect(fake.count('GET /users/search')).toBe(1);
    expect(fake.seen.at(-1)?.url.searchParams.get('displayName')).toBe('ab');
    expect(screen.getByText('Found ab')).toBeTruthy();
  });

  it('sends an invitation, refreshes the friends and clears the search', async () => {
    serveFriends([]);
    fake.on('GET /users/search', () => json(200, { users: [{ id: 'u9', displayName: 'Zed' }] }));
    fake.on('POST /friends/request', () => json(200, {}), () => json(500, {}));
    renderPage();
    await wait(10);
    fireEvent.change(screen.getByLabelText('Search by display name'), { target: { value: 'ze' } });
    await wait(310);
    const before = fake.count('GET /friends');
    fireEvent.click(screen.getByText('Send invitation'));
    await wait(10);
    expect(fake.seen.find((r) => r.method === 'POST')?.body).toEqual({ userId: 'u9' });
    expect(screen.getByText('Invitation sent.')).toBeTruthy();
    expect(fake.count('GET /friends')).toBe(before + 1);
    expect((screen.getByLabelText('Search by display name') as HTMLInputElement).value).toBe('');

    fireEvent.change(screen.getByLabelText('Search by display name'), { target: { value: 'ze' } });
    await wait(310);
    fireEvent.click(screen.getByText('Send invitation'));
    await wait(10);
    expect(screen.getByText('Could not send invitation.')).toBeTruthy();
  });

  it('accepts an incoming request and refetches the list', async () => {
    serveFriends([], { pendingIncoming: [{ id: 'r1', sender: null }] });
    fake.on('POST /friends/r1/accept', () => json(200, {}));
    renderPage();
    await wait(10);
    expect(screen.getByText('Unknown')).toBeTruthy();
    const before = fake.count('GET /friends');
    fireEvent.click(screen.getByText('Accept'));
    await wait(10);
    expect(fake.count('GET /friends')).toBe(before + 1);
  });

  it.each(REQUEST_ANSWERS)('sends "%s" once while it waits, and allows it again after a failure', async (label, route, extra) => {
    serveFriends([], extra);
    let answer: (() => void) | null = null;
    fake.on(route, () => new Promise((resolve) => (answer = () => resolve(json(500, {})))));
    renderPage();
    await wait(10);
    const button = screen.getByText(label) as HTMLButtonElement;
    fireEvent.click(button);
    fireEvent.click(button);
    await wait(10);
    expect([fake.count(route), button.disabled]).toEqual([1, true]);
    answer!();
    await wait(10);
    expect(button.disabled).toBe(false);
  });

  it.each(REQUEST_ANSWERS)('"%s" that cannot reach the service says so in its own row', async (label, route, extra) => {
    serveFriends([], extra);
    fake.on(route, () => 'network-error');
    renderPage();
    await wait(10);
    fireEvent.click(screen.getByText(label));
    await wait(10);
    const row = screen.getByText('Pia').closest('li')!;
    expect(row.querySelector('[role="alert"]')?.textContent).toBe('Could not reach the server. Check your connection and try again.');
  });

  it.each([
    ['a private friend', { included: false, reason: 'private' }, 'This friend does not share their activity schedule with friends (account settings).'],
    ['a sharing friend', { included: true }, /^Play time: last 14 days/],
  ])('shows the shared playtime of %s', async (_label, friendLayer, text) => {
    serveFriends(friends.slice(0, 2));
    fake.on('GET /telemetry/weekly-activity', () =>
      json(200, {
        layers: [
          { userId: 'me', included: true, grid: emptyWeekGrid(), totalMinutes: 0, scheduleMaturity: 'observed' },
          { userId: 'f01', grid: emptyWeekGrid(), totalMinutes: 0, ...friendLayer },
        ],
        sweetSpot: null,
        windowDays: 14,
      }),
    );
    renderPage();
    await wait(10);
    fireEvent.change(screen.getByRole('combobox'), { target: { value: 'f01' } });
    await wait(10);
    expect(fake.seen.at(-1)?.url.searchParams.get('userIds')).toBe('me,f01');
    expect(screen.getByText(text)).toBeTruthy();
  });
});
