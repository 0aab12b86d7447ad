// The e-mail invite behind the security check, and the friends list following the cache's keys.
import { act, fireEvent, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { json } from '../testing/fakeApi';
import { qk } from '../query/keys';
import { FriendsPage } from './FriendsPage';
import { advance, createTestQueryClient, fakeApiForEachTest, renderWithQueryClient } from './testing';

const captcha = vi.hoisted(() => ({ enabled: true }));
vi.mock('../signin/captcha', () => ({
  isCaptchaEnabled: () => captcha.enabled,
  // A stand-in for the widget: one button that passes a token.
  CaptchaGate: ({ onToken }: { onToken(token: string | null): void }) => (
    <button type="button" onClick={() => onToken('tok-captcha')}>
      solve check
    </button>
  ),
}));

const fake = fakeApiForEachTest();

beforeEach(() => {
  fake.on('GET /friends', () => json(200, { friends: [], pendingIncoming: [], pendingOutgoing: [] }, { 'x-friends-total': '0' }));
  captcha.enabled = true;
});

const wait = (ms = 10) => advance(ms);

const listedNames = () => Array.from(document.querySelectorAll('.friends-list__name')).map((e) => e.textContent);
const friendsRequests = () => fake.seen.filter((r) => r.method === 'GET' && r.url.pathname === '/friends').length;
const invites = () => fake.seen.filter((r) => r.url.pathname === '/friends/email-invite');

async function openEmailForm(address: string) {
  const toggle = screen.queryByText('Invite someone not on Quillmar yet');
  if (toggle) fireEvent.click(toggle);
  fireEvent.change(screen.getByLabelText('Email (not on Quillmar yet)'), { target: { value: address } });
}

async function sendInvite() {
  fireEvent.click(screen.getByText('Send email invite'));
  await wait();
}

const statusLine = () => screen.getByRole('status').textContent;
const typedAddress = () => (screen.getByLabelText('Email (not on Quillmar yet)') as HTMLInputElement).value;

describe('e-mail invite', () => {
  it('sends nothing until the security check gave a token, then sends it with the trimmed address', async () => {
    fake.on('POST /friends/email-invite', () => json(200, { kind: 'email_invite_sent' }));
    renderWithQueryClient(<FriendsPage viewer={{ id: 'me' }} />);
    await wait();
    await openEmailForm('  zoe@example.com ');
    await sendInvite();
    expect(statusLine()).toBe('Complete the security check to continue.');
    expect(invites()).toHaveLength(0);

    const before = friendsRequests();
    fireEvent.click(screen.getByText('solve check'));
    await sendInvite();
    expect(invites().map((r) => r.body)).toEqual([{ email: 'zoe@example.com', captchaToken: 'tok-captcha' }]);
    expect(statusLine()).toBe('If they do not have Quillmar yet, we emailed them a sign-up link.');
    expect(typedAddress()).toBe('');
    expect(friendsRequests()).toBeGreaterThan(before);

    // A token is good for one request: the next invite needs a new check.
    await openEmailForm('yan@example.com');
    await sendInvite();
    expect(invites()).toHaveLength(1);
    expect(statusLine()).toBe('Complete the security check to continue.');
  });

  it('sends no token field without the check, and reports a failure', async () => {
    captcha.enabled = false;
    fake.on('POST /friends/email-invite', () => json(500, { message: 'boom' }));
    renderWithQueryClient(<FriendsPage viewer={{ id: 'me' }} />);
    await wait();
    await openEmailForm('zoe@example.com');
    await sendInvite();
    expect(invites().map((r) => r.body)).toEqual([{ email: 'zoe@example.com' }]);
    expect(statusLine()).toBe('Could not send invitation.');
    expect(typedAddress()).toBe('zoe@example.com');
  });
});

describe('friends list in the page cache', () => {
  it('refetches when the friends root key is invalidated, as realtime events do, and seeds the picker', async () => {
    let names = ['Ann'];
    fake.on('GET /friends', () =>
      json(200, { friends: names.map((n) => ({ id: n, displayName: n, avatarUrl: null })), pendingIncoming: [], pendingOutgoing: [] }, {
        'x-friends-total': String(names.length),
      }),
    );
    const client = createTestQueryClient();
    renderWithQueryClient(<FriendsPage viewer={{ id: 'me' }} />, client);
    await wait();
    expect(listedNames()).toEqual(['Ann']);
    expect(client.getQueryData(qk.friends.paginated(0, ''))).toMatchObject({ total: 1 });
    // The first page fills the picker for display but does not pass for its own full answer.
    expect(client.getQueryData<{ friends: unknown[] }>(qk.friends.participantPicker)?.friends).toHaveLength(1);
    expect(client.getQueryState(qk.friends.participantPicker)?.dataUpdatedAt).toBe(0);

    names = ['Ann', 'Bo'];
    await act(async () => {
      await client.invalidateQueries({ queryKey: qk.friends.root });
    });
    await wait();
    expect(listedNames()).toEqual(['Ann', 'Bo']);
    expect(screen.getByText('Showing 2 of 2')).toBeTruthy();
  });
});
