// The social rail and dock over the launcher's previews of friends and sessions.
import { fireEvent, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import { LauncherTabContext, RightRailDrawerProvider, useRightRailDrawer } from '../components/launcherContexts';
import { json } from '../testing/fakeApi';
import { launcherTabValue } from '../testing/launcherTabs';
import { qk } from '../query/keys';
import type { Session } from '../sessions/sessionsModel';
import { SocialDock, SocialRail } from './SocialRail';
import { advance, createTestQueryClient, fakeApiForEachTest, renderWithQueryClient } from './testing';

vi.mock('../auth/AuthState', () => ({ useAuth: () => ({ user: { id: 'me', activityTimezone: 'UTC' } }) }));

const NOW = Date.parse('2024-01-03T12:00:00Z');
const fake = fakeApiForEachTest({ now: NOW });

const session = (id: string, hoursAhead: number, over: Partial<Session> = {}): Session => ({
  id,
  creatorId: 'me',
  creator: { displayName: 'Me' },
  title: null,
  scheduledAt: new Date(NOW + hoursAhead * 3_600_000).toISOString(),
  seriesId: null,
  joinPolicy: 'INVITE',
  gameId: id,
  game: { title: `Game ${id}` },
  participants: [],
  ...over,
});

const wait = (ms = 10) => advance(ms);

function serve(friends: string[], pending: string[], sessions: Session[]) {
  fake.on('GET /friends', () =>
    json(200, {
      friends: friends.map((n) => ({ id: n, displayName: n, avatarUrl: null })),
      pendingIncoming: pending.map((n, i) => ({ id: `r${i}`, sender: { displayName: n } })),
      pendingOutgoing: [],
    }),
  );
  fake.on('GET /sessions', () => json(200, sessions, { 'x-sessions-total': String(sessions.length) }));
}

function DrawerState() {
  return <output data-testid="sheet">{useRightRailDrawer().open ? 'open' : 'closed'}</output>;
}

describe('SocialRail', () => {
  it('shows skeletons, then the friends with their invites and the planner, asking for 50 friends and 200 sessions', async () => {
    serve(['Zed', 'amy'], ['Pia'], [session('s1', 2)]);
    const client = createTestQueryClient();
    renderWithQueryClient(
      <LauncherTabContext.Provider value={launcherTabValue('dashboard')}>
        <SocialRail />
      </LauncherTabContext.Provider>,
      client,
    );
    expect(document.querySelector('.social-rail--loading')).not.toBeNull();
    await wait();
    expect(Array.from(document.querySelectorAll('.friends-list__name')).map((e) => e.textContent)).toEqual(['amy', 'Zed']);
    expect(screen.getByText('Pia')).toBeTruthy();
    expect(screen.getByText('Upcoming Sessions')).toBeTruthy();
    expect(screen.getByText('Game s1')).toBeTruthy();
    const limits = fake.seen.map((r) => `${r.url.pathname} ${r.url.searchParams.get('offset')} ${r.url.searchParams.get('limit')}`);
    expect(limits.sort()).toEqual(['/friends 0 50', '/sessions 0 200']);
    // The preview keeps the answer's shape, which the starting-soon watcher reads.
    expect(client.getQueryData(qk.sessions.socialPreview('me', 200))).toMatchObject({ items: [{ id: 's1' }], total: 1 });
    expect(client.getQueryData<{ friends: unknown[] }>(qk.friends.participantPicker)?.friends).toHaveLength(2);
  });

  it('shows what the launcher warm-up cached, in the same shape, without asking again', async () => {
    serve([], [], []);
    const client = createTestQueryClient();
    client.setQueryData(qk.friends.socialPreview(50), {
      payload: { friends: [{ id: 'w', displayName: 'Warm', avatarUrl: null }], pendingIncoming: [], pendingOutgoing: [] },
      total: 1,
    });
    client.setQueryData(qk.sessions.socialPreview('me', 200), { items: [session('s9', 1)], total: 1 });
    renderWithQueryClient(<SocialRail />, client);
    await wait();
    expect(screen.getByText('Warm')).toBeTruthy();
    expect(screen.getByText('Game s9')).toBeTruthy();
    expect(fake.seen).toHaveLength(0);
    expect(client.getQueryData<{ friends: unknown[] }>(qk.friends.participantPicker)?.friends).toHaveLength(1);
  });

  it('leaves the planner out while the sessions tab is active', async () => {
    serve(['Zed'], [], [session('s1', 2)]);
    renderWithQueryClient(
      <LauncherTabContext.Provider value={launcherTabValue('sessions')}>
        <SocialRail />
      </LauncherTabContext.Provider>,
    );
    await wait();
    expect(screen.getByText('Zed')).toBeTruthy();
    expect(screen.queryByText('Upcoming Sessions')).toBeNull();
  });
});

it('says in the planner row when a Join does not go through', async () => {
  const invite = session('s2', 3, { creatorId: 'host', participants: [{ userId: 'me', status: 'INVITED', user: { displayName: 'Me' } }] });
  serve([], [], [invite]);
  fake.on('PATCH /sessions/s2/participation', () => 'network-error');
  renderWithQueryClient(
    <LauncherTabContext.Provider value={launcherTabValue('dashboard')}>
      <SocialRail />
    </LauncherTabContext.Provider>,
  );
  await wait();
  fireEvent.click(screen.getByText(/^Invites/));
  fireEvent.click(screen.getByText('Join'));
  await wait();
  const row = screen.getByText('Game s2').closest('li')!;
  expect(row.querySelector('[role="alert"]')?.textContent).toBe('Could not reach the server. Check your connection and try again.');
});

describe('SocialDock', () => {
  it('shows four avatars, the pending count, the next session, and toggles the sheet', async () => {
    serve(['e', 'd', 'c', 'b', 'a'], ['p1', 'p2'], [session('late', 30), session('soon', 3), session('gone', -2)]);
    renderWithQueryClient(
      <RightRailDrawerProvider>
        <SocialDock />
        <DrawerState />
      </RightRailDrawerProvider>,
    );
    await wait();
    expect(Array.from(document.querySelectorAll('.social-dock__avatars .friend-avatar')).map((e) => e.textContent)).toEqual(['A', 'B', 'C', 'D']);
    expect(screen.getByText('+2')).toBeTruthy();
    expect(document.querySelector('.social-dock__next')?.textContent).toBe('Game soon — Today 15:00');
    const toggle = document.querySelector('.social-dock button')!;
    fireEvent.click(toggle);
    expect(screen.getByTestId('sheet').textContent).toBe('open');
    expect(toggle.getAttribute('aria-expanded')).toBe('true');
  });

  it('says so when no session is coming up and nobody is a friend yet', async () => {
    serve([], [], [session('old', -3)]);
    renderWithQueryClient(<SocialDock />);
    await wait();
    expect(document.querySelector('.friend-avatar--placeholder')).not.toBeNull();
    expect(document.querySelector('.count-badge')).toBeNull();
    expect(screen.getByText('No upcoming sessions')).toBeTruthy();
  });
});
