import { act, fireEvent, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { json } from '../testing/fakeApi';
import { advance, fakeApiForEachTest, renderWithQueryClient } from '../social/testing';
import type { Session } from './sessionsModel';
import { SessionsPage } from './SessionsPage';

const NOW = new Date('2024-01-03T12:00:00Z');
const UUID = (n: number) => `0f8fad5b-d9cb-469f-a165-${String(n).padStart(12, '0')}`;

function session(n: number, over: Partial<Session> = {}): Session {
  return {
    id: UUID(n),
    creatorId: 'host',
    creator: { displayName: 'Hana' },
    title: null,
    scheduledAt: new Date(NOW.getTime() + (n + 1) * 3_600_000).toISOString(),
    seriesId: null,
    joinPolicy: 'INVITE',
    gameId: `g${n}`,
    game: { title: `Game ${n}` },
    participants: [],
    ...over,
  };
}

const fake = fakeApiForEachTest({ now: NOW });

beforeEach(() => {
  window.history.replaceState(null, '', '/sessions/');
});

const settle = () => advance(400);

const renderPage = () =>
  renderWithQueryClient(<SessionsPage viewer={{ id: 'me', activityTimezone: 'UTC' }} />);

describe('sessions page', () => {
  it('loads pages of 20 and joins them upcoming first, then past', async () => {
    const all = Array.from({ length: 25 }, (_, i) => session(i, i === 0 ? { scheduledAt: '2024-01-01T10:00:00Z' } : {}));
    fake.on('GET /sessions', (req) => {
      const offset = Number(req.url.searchParams.get('offset'));
      const limit = Number(req.url.searchParams.get('limit'));
      // The service sends the newest first; the page must reorder.
      return json(200, [...all].reverse().slice(offset, offset + limit), { 'x-sessions-total': '25' });
    });
    renderPage();
    await settle();
    expect(screen.getByText('Showing 20 of 25')).toBeTruthy();
    fireEvent.click(screen.getByText('Load more'));
    await settle();
    expect(screen.getByText('Showing 25 of 25')).toBeTruthy();
    expect(screen.queryByText('Load more')).toBeNull();
    const upcomingTitles = Array.from(screen.getByRole('list', { name: 'Upcoming sessions' }).querySelectorAll('.session-item__title')).map((e) => e.textContent);
    expect(upcomingTitles.slice(0, 3)).toEqual(['Game 1', 'Game 2', 'Game 3']);
    expect(screen.getByRole('button', { name: 'Past sessions (1)' }).textContent).toBe('Past sessions (1) +');
    const offsets = fake.seen.filter((r) => r.url.pathname === '/sessions').map((r) => [r.url.searchParams.get('offset'), r.url.searchParams.get('limit')]);
    expect(offsets.at(-1)).toEqual(['20', '20']);
  });

  it('opens the drawer from the "#session-" fragment, and Accept refetches the sessions', async () => {
    const invited = session(3, { participants: [{ userId: 'me', status: 'INVITED', user: { displayName: 'Me' } }] });
    fake.on('GET /sessions', () => json(200, [invited], { 'x-sessions-total': '1' }));
    fake.on('PATCH /sessions/' + invited.id + '/participation', () => json(200, {}));
    window.history.replaceState(null, '', `/sessions/#session-${invited.id}`);
    renderPage();
    await settle();
    const drawer = screen.getByRole('dialog', { name: 'Game 3' });
    expect(drawer.textContent).toContain('Your response: Pending');
    const before = fake.count('GET /sessions');
    fireEvent.click(screen.getByRole('button', { name: 'Accept' }));
    await settle();
    expect(fake.seen.find((r) => r.method === 'PATCH')?.body).toEqual({ status: 'ACCEPTED' });
    expect(fake.count('GET /sessions')).toBe(before + 1);
  });

  it('writes the fragment when a row opens the drawer and removes it on close', async () => {
    fake.on('GET /sessions', () => json(200, [session(1)], { 'x-sessions-total': '1' }));
    renderPage();
    await settle();
    fireEvent.click(screen.getByText('Game 1'));
    expect(window.location.hash).toBe(`#session-${UUID(1)}`);
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(window.location.hash).toBe('');
  });

  it('moves the schedule text on with the clock while the page stays open', async () => {
    vi.useFakeTimers({ now: NOW, toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
    fake.on('GET /sessions', () => json(200, [session(0, { scheduledAt: new Date(NOW.getTime() + 90_000).toISOString() })], { 'x-sessions-total': '1' }));
    renderPage();
    await settle();
    expect(document.querySelector('.session-item__when')?.textContent).toBe('Starts in 1m');
    await act(async () => {
      await vi.advanceTimersByTimeAsync(60_000);
    });
    expect(document.querySelector('.session-item__when')?.textContent).toBe('Starts soon');
    await act(async () => {
      await vi.advanceTimersByTimeAsync(60_000);
    });
    expect(screen.getByRole('button', { name: 'Past sessions (1)' })).toBeTruthy();
  });

  it('refuses to copy the link of a session whose id is not a UUID', async () => {
    const writeText = vi.fn(async () => {});
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText } });
    const mine = session(1, { id: 'not-a-uuid', creatorId: 'me' });
    fake.on('GET /sessions', () => json(200, [mine, session(2, { creatorId: 'me' })], { 'x-sessions-total': '2' }));
    window.history.replaceState(null, '', '/sessions/#session-not-a-uuid');
    renderPage();
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Copy invite link' }));
    await settle();
    expect(writeText).not.toHaveBeenCalled();
    expect(screen.getByText('Could not copy the invite link').className).toContain('toast--error');
  });

  it.each([
    ['a failure', () => json(503, { message: 'Down' }), /^Could not load sessions: Down\. /],
    ['no sessions', () => json(200, []), /^No upcoming sessions yet$/],
  ])('shows the state for %s', async (_label, answer, text) => {
    fake.on('GET /sessions', answer);
    renderPage();
    await settle();
    expect(screen.getByText(text)).toBeTruthy();
  });

  it('offers to clear a search that matches nothing', async () => {
    fake.on('GET /sessions', (req) => json(200, req.url.searchParams.get('search') ? [] : [session(1)]));
    renderPage();
    await settle();
    fireEvent.change(screen.getByRole('searchbox'), { target: { value: '  zzz ' } });
    await settle();
    expect(fake.seen.at(-1)?.url.searchParams.get('search')).toBe('zzz');
    await settle();
    fireEvent.click(screen.getByText('Clear search'));
    await settle();
    expect(screen.getByText('Game 1')).toBeTruthy();
  });
});

describe('an answer that does not go through', () => {
  const invited = session(3, { participants: [{ userId: 'me', status: 'INVITED', user: { displayName: 'Me' } }] });
  it.each([
    ['its row', '', 'Join session', () => document.getElementById(`session-${invited.id}`)!],
    ['the drawer', `#session-${invited.id}`, 'Decline', () => screen.getByRole('dialog', { name: 'Game 3' })],
  ])('says why in %s', async (_where, fragment, button, place) => {
    fake.on('GET /sessions', () => json(200, [invited], { 'x-sessions-total': '1' }));
    fake.on('PATCH /sessions/' + invited.id + '/participation', () => 'network-error');
    window.history.replaceState(null, '', `/sessions/${fragment}`);
    renderPage();
    await settle();
    fireEvent.click(screen.getByRole('button', { name: button }));
    await settle();
    expect(place().querySelector('[role="alert"]')?.textContent).toBe('Could not reach the server. Check your connection and try again.');
  });
});

describe('drawer for the creator', () => {
  it('invites friends who are not on the session yet and toasts', async () => {
    const mine = session(1, { creatorId: 'me', participants: [{ userId: 'f1', status: 'ACCEPTED', user: { displayName: 'Ann' } }] });
    fake.on('GET /sessions', () => json(200, [mine], { 'x-sessions-total': '1' }));
    fake.on('GET /friends', () =>
      json(200, { friends: [{ id: 'f1', displayName: 'Ann', avatarUrl: null }, { id: 'f2', displayName: 'Bo', avatarUrl: null }], pendingIncoming: [], pendingOutgoing: [] }, { 'x-friends-total': '2' }),
    );
    fake.on(`POST /sessions/${mine.id}/invite`, () => json(200, {}));
    window.history.replaceState(null, '', `/sessions/#session-${mine.id}`);
    renderPage();
    await settle();
    expect(screen.queryByRole('button', { name: 'Ann' })).toBeNull();
    expect((screen.getByRole('button', { name: 'Send invites' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Bo' }));
    fireEvent.click(screen.getByRole('button', { name: 'Send invites' }));
    await settle();
    expect(fake.seen.find((r) => r.url.pathname.endsWith('/invite'))?.body).toEqual({ participantUserIds: ['f2'] });
    expect(screen.getByText('Invites sent')).toBeTruthy();
  });

  it('offers a friend whose account has no display name next to the others', async () => {
    const mine = session(1, { creatorId: 'me' });
    fake.on('GET /sessions', () => json(200, [mine], { 'x-sessions-total': '1' }));
    fake.on('GET /friends', () =>
      json(200, { friends: [{ id: 'f1', displayName: null, avatarUrl: null }, { id: 'f2', displayName: 'Bo', avatarUrl: null }], pendingIncoming: [], pendingOutgoing: [] }, { 'x-friends-total': '2' }),
    );
    window.history.replaceState(null, '', `/sessions/#session-${mine.id}`);
    renderPage();
    await settle();
    expect(document.querySelectorAll('.session-invite button[aria-pressed]')).toHaveLength(2);
    expect(screen.getByRole('button', { name: 'Bo' })).toBeTruthy();
  });

  it('saves trimmed name and notes, an empty one as null', async () => {
    const mine = session(1, { creatorId: 'me', title: 'Old', hostNotes: 'Bring snacks' });
    fake.on('GET /sessions', () => json(200, [mine], { 'x-sessions-total': '1' }));
    fake.on(`PATCH /sessions/${mine.id}`, () => json(200, {}));
    window.history.replaceState(null, '', `/sessions/#session-${mine.id}`);
    renderPage();
    await settle();
    fireEvent.click(screen.getByText('Edit name and notes'));
    fireEvent.change(screen.getByLabelText('Session name'), { target: { value: '  New name ' } });
    fireEvent.change(screen.getByLabelText('Notes for participants'), { target: { value: '   ' } });
    fireEvent.click(screen.getByText('Save'));
    await settle();
    expect(fake.seen.find((r) => r.method === 'PATCH')?.body).toEqual({ title: 'New name', hostNotes: null });
    expect(screen.getByText('Edit name and notes')).toBeTruthy();
  });
});

describe('row menu', () => {
  it('closes on Escape and on a press elsewhere', async () => {
    fake.on('GET /sessions', () => json(200, [session(1, { creatorId: 'me' })], { 'x-sessions-total': '1' }));
    renderPage();
    await settle();
    const toggle = screen.getByRole('button', { name: 'More session actions' });
    fireEvent.click(toggle);
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
    fireEvent.click(toggle);
    fireEvent.pointerDown(document.body);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it.each([
    ['Remove event', { seriesId: 's1' }, 'DELETE', `/sessions/${UUID(1)}`],
    ['Remove series', { seriesId: 'series-9' }, 'DELETE', '/sessions/series/series-9'],
  ])('%s asks first, then deletes and refetches', async (item, over, method, path) => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValueOnce(false).mockReturnValue(true);
    fake.on('GET /sessions', () => json(200, [session(1, { creatorId: 'me', ...over })], { 'x-sessions-total': '1' }));
    fake.on(`${method} ${path}`, () => json(200, {}));
    renderPage();
    await settle();
    const before = fake.count('GET /sessions');
    for (let i = 0; i < 2; i++) {
      fireEvent.click(screen.getByRole('button', { name: 'More session actions' }));
      if (!screen.queryByRole('menuitem', { name: item })) fireEvent.click(screen.getByRole('button', { name: 'More session actions' }));
      fireEvent.click(screen.getByRole('menuitem', { name: item }));
      await settle();
    }
    expect(confirm).toHaveBeenCalledTimes(2);
    expect(fake.count(`${method} ${path}`)).toBe(1);
    expect(fake.count('GET /sessions')).toBe(before + 1);
    confirm.mockRestore();
  });

  it('removing an event closes the drawer, also one that shows another session', async () => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(true);
    fake.on('GET /sessions', () => json(200, [session(1, { creatorId: 'me' }), session(2, { creatorId: 'me' })], { 'x-sessions-total': '2' }));
    fake.on(`DELETE /sessions/${UUID(1)}`, () => json(200, {}));
    window.history.replaceState(null, '', `/sessions/#session-${UUID(2)}`);
    renderPage();
    await settle();
    expect(screen.getByRole('dialog', { name: 'Game 2' })).toBeTruthy();
    const row = document.getElementById(`session-${UUID(1)}`)!;
    fireEvent.click(within(row).getByRole('button', { name: 'More session actions' }));
    fireEvent.click(within(row).getByRole('menuitem', { name: 'Remove event' }));
    await settle();
    expect(fake.count(`DELETE /sessions/${UUID(1)}`)).toBe(1);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(window.location.hash).toBe('');
    confirm.mockRestore();
  });
});
