// The shortlist panel (built, shown only with the shortlist build flag).
import { act, fireEvent, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import { flush, json } from '../testing/fakeApi';
import type { SessionMutations } from '../social/queries';
import { fakeApiForEachTest, renderWithQueryClient } from '../social/testing';
import type { Session } from './sessionsModel';
import { isVoteTie, ShortlistVotesPanel } from './ShortlistVotesPanel';

const base: Session = {
  id: 's1',
  creatorId: 'host',
  title: null,
  scheduledAt: '2030-01-01T18:00:00Z',
  seriesId: null,
  gameId: 'g1',
  game: { title: 'Alpha' },
  participants: [],
  candidates: [
    { id: 'c1', gameId: 'g1', game: { title: 'Alpha' } },
    { id: 'c2', gameId: 'g2', game: { title: 'Beta' } },
    { id: 'c3', gameId: 'g3', game: null },
  ],
  voteTallies: [
    { gameId: 'g1', count: 2 },
    { gameId: 'g2', count: 2 },
  ],
  myVoteGameId: 'g2',
};

const mutations = (over: Partial<SessionMutations> = {}): SessionMutations => ({
  pending: null,
  failure: () => null,
  respond: vi.fn(),
  joinOpen: vi.fn(),
  castVote: vi.fn(async () => true),
  inviteParticipants: vi.fn(),
  leaveSession: vi.fn(),
  ...over,
});

const fake = fakeApiForEachTest({ realTimers: true });

describe('ShortlistVotesPanel', () => {
  it.each([
    [[{ gameId: 'g1', count: 2 }, { gameId: 'g2', count: 2 }], true],
    [[{ gameId: 'g1', count: 3 }, { gameId: 'g2', count: 2 }], false],
    [[], false],
  ])('tie for tallies %j: %s', (voteTallies, tie) => expect(isVoteTie({ ...base, voteTallies })).toBe(tie));

  it('lets a participant vote and marks the vote, the counts and the active title', () => {
    const m = mutations();
    renderWithQueryClient(<ShortlistVotesPanel session={base} viewerId="me" mutations={m} />);
    expect(screen.getByText(/Vote tie: no game wins automatically/)).toBeTruthy();
    const rows = Array.from(document.querySelectorAll('.shortlist-votes__row')).map((r) => r.textContent);
    expect(rows).toEqual(['Alpha 2 votes · active titleVote', 'Beta 2 votesYour vote', 'g3 0 votesVote']);
    fireEvent.click(screen.getAllByText('Vote')[1]);
    expect(m.castVote).toHaveBeenCalledWith('s1', 'g3');
  });

  it('lets the host pin a title, and disables every button while a vote is pending', async () => {
    fake.on('PATCH /sessions/s1', () => json(200, {}));
    const { unmount } = renderWithQueryClient(<ShortlistVotesPanel session={base} viewerId="host" mutations={mutations()} />);
    expect((screen.getByText('Pinned') as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getAllByText('Pin title')[0]);
    await act(async () => {
      await flush(20);
    });
    expect(fake.seen.find((r) => r.method === 'PATCH')?.body).toEqual({ gameId: 'g2' });
    unmount();

    renderWithQueryClient(<ShortlistVotesPanel session={base} viewerId="me" mutations={mutations({ pending: 's1' })} />);
    expect(Array.from(document.querySelectorAll('.shortlist-votes button')).every((b) => (b as HTMLButtonElement).disabled)).toBe(true);
  });
});
