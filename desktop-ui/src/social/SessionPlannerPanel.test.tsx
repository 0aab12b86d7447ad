import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import type { Session } from '../sessions/sessionsModel';
import { SessionPlannerPanel } from './SessionPlannerPanel';

afterEach(cleanup);

const soon = new Date(Date.now() + 3 * 3_600_000).toISOString();
const s = (id: string, creatorId: string, people: Array<[string, 'INVITED' | 'ACCEPTED' | 'DECLINED']>): Session => ({
  id,
  creatorId,
  creator: { displayName: 'Hana' },
  title: null,
  scheduledAt: soon,
  seriesId: null,
  gameId: id,
  game: { title: `Game ${id}` },
  participants: people.map(([userId, status]) => ({ userId, status, user: { displayName: userId } })),
});

describe('SessionPlannerPanel', () => {
  it('splits accepted and invites, joins an invite and opens a row', () => {
    const onJoin = vi.fn();
    const onOpen = vi.fn();
    const sessions = [s('mine', 'me', []), s('joined', 'x', [['me', 'ACCEPTED']]), s('asked', 'x', [['me', 'INVITED']]), s('other', 'x', [])];
    render(<SessionPlannerPanel sessions={sessions} viewerId="me" zone="UTC" onJoin={onJoin} onOpen={onOpen} />);
    expect(screen.queryByText('Game asked')).toBeNull();
    expect(screen.getByText('Game mine')).toBeTruthy();
    expect(screen.getByText('Game joined')).toBeTruthy();
    fireEvent.click(screen.getByText('Invites (1)'));
    expect(screen.queryByText('Game mine')).toBeNull();
    fireEvent.click(screen.getByText('Join'));
    expect(onJoin).toHaveBeenCalledWith('asked');
    fireEvent.click(screen.getByText('Game asked'));
    expect(onOpen).toHaveBeenCalledWith('asked');
  });

  it('offers to propose a session when a view is empty', () => {
    render(<SessionPlannerPanel sessions={[]} viewerId="me" zone="UTC" onJoin={() => {}} onOpen={() => {}} />);
    expect(screen.getByText('No sessions here')).toBeTruthy();
    expect(screen.getByText('Propose session').getAttribute('href')).toBe('/sessions/new/');
  });
});
