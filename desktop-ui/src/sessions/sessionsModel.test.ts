import { describe, expect, it } from 'vitest';

import {
  isSessionFull,
  mergeApiSessionsForList,
  nextSessionsOffset,
  primaryActionLabel,
  resolveSessionVoteAwareGameTitle,
  sessionIdFromHash,
  sessionInitials,
  sessionInviteLink,
  sessionPrimaryAction,
  sessionScheduleText,
  sessionTimelineStatus,
  upcomingLauncherSessions,
  type ParticipantStatus,
  type Session,
} from './sessionsModel';

// Wednesday 3 January 2024, 12:00 UTC (13:00 in Warsaw).
const NOW = Date.parse('2024-01-03T12:00:00Z');
const at = (offsetMs: number) => new Date(NOW + offsetMs).toISOString();
const H = 3_600_000;

function session(over: Partial<Session> & { people?: Array<[string, ParticipantStatus, string?]> } = {}): Session {
  const { people = [], ...rest } = over;
  return {
    id: '0f8fad5b-d9cb-469f-a165-70867728950e',
    creatorId: 'host',
    creator: { displayName: 'Hana' },
    title: null,
    scheduledAt: at(2 * H),
    seriesId: null,
    joinPolicy: 'INVITE',
    gameId: 'g1',
    game: { title: 'Valheim' },
    participants: people.map(([userId, status, name]) => ({ userId, status, user: { displayName: name ?? userId } })),
    ...rest,
  };
}

const allAccepted = (n: number) => Array.from({ length: n }, (_, i) => [`p${i}`, 'ACCEPTED'] as [string, ParticipantStatus]);

describe('full lobby', () => {
  it.each([
    [3, false],
    [4, true],
    [5, true],
  ])('%i participants who all accepted: full %s', (n, full) => {
    const s = session({ people: allAccepted(n) });
    expect(isSessionFull(s)).toBe(full);
    expect(sessionTimelineStatus(s, 'stranger', NOW)).toBe(full ? 'Full lobby' : 'Scheduled');
  });

  it('is not full while one of five is still invited', () => {
    expect(isSessionFull(session({ people: [...allAccepted(4), ['x', 'INVITED']] }))).toBe(false);
  });
});

describe('status badge and primary action', () => {
  const open = session({ joinPolicy: 'OPEN', people: [['me', 'INVITED'], ['bo', 'ACCEPTED']] });
  it.each([
    ['past', session({ scheduledAt: at(-H) }), 'me', 'Past', 'open_drawer', 'View details'],
    ['creator', session(), 'host', 'Your session', 'open_drawer', 'Open session'],
    ['invited', open, 'me', 'Invited', 'join_invite', 'Join session'],
    ['accepted', open, 'bo', 'Joined', 'open_drawer', 'View details'],
    ['declined', session({ people: [['me', 'DECLINED']] }), 'me', 'Declined', 'open_drawer', 'View details'],
    ['stranger, open', open, 'zed', 'Scheduled', 'join_open', 'Join session'],
    ['stranger, closed', session(), 'zed', 'Scheduled', 'open_drawer', 'View details'],
    ['unknown viewer', open, null, 'Scheduled', 'open_drawer', 'View details'],
    ['stranger, open but full', session({ joinPolicy: 'OPEN', people: allAccepted(4) }), 'zed', 'Full lobby', 'open_drawer', 'View details'],
    ['past invite', session({ scheduledAt: at(-H), people: [['me', 'INVITED']] }), 'me', 'Past', 'open_drawer', 'View details'],
  ])('%s', (_label, s, viewer, badge, action, label) => {
    expect(sessionTimelineStatus(s, viewer, NOW)).toBe(badge);
    const primary = sessionPrimaryAction(s, viewer, NOW);
    expect(primary).toBe(action);
    expect(primaryActionLabel(primary, s, viewer, NOW)).toBe(label);
  });
});

describe('schedule text', () => {
  it.each([
    [23 * H + 30 * 60_000, 'Starts in 23h'], // tomorrow already, still under a day away
    [30 * 60_000, 'Starts in 30m'],
    [30_000, 'Starts soon'],
    [-60_000, 'Past'],
    [34 * H, 'Tomorrow at 23:00'],
    [60 * H, 'Sat, Jan 6 at 01:00'],
  ])('%i ms ahead reads %j', (ahead, text) => {
    expect(sessionScheduleText(session({ scheduledAt: at(ahead) }), 'Europe/Warsaw', NOW)).toBe(text);
  });

  it('uses the participants initials, else the creator, else ?', () => {
    expect(sessionInitials(session({ people: [['a', 'ACCEPTED', 'ann'], ['b', 'INVITED', ' '], ['c', 'ACCEPTED', 'Cy'], ['d', 'ACCEPTED', 'Di'], ['e', 'ACCEPTED', 'Ed'], ['f', 'ACCEPTED', 'Fa']] }))).toEqual(['a', 'C', 'D', 'E']);
    expect(sessionInitials(session())).toEqual(['H']);
    expect(sessionInitials(session({ creator: null }))).toEqual(['?']);
  });
});

describe('list order and paging', () => {
  it('puts upcoming soonest first, then past latest first', () => {
    const list = [-5 * H, 3 * H, -1 * H, 1 * H, 0].map((o, i) => session({ id: `s${i}`, scheduledAt: at(o) }));
    expect(mergeApiSessionsForList(list, NOW).map((s) => s.id)).toEqual(['s4', 's3', 's1', 's2', 's0']);
  });

  it.each([
    [{ offset: 0, length: 20 }, 45, 20],
    [{ offset: 40, length: 5 }, 45, null],
    [{ offset: 20, length: 0 }, 45, null],
    [{ offset: 20, length: 20 }, 40, null],
  ])('after %j of %i the next page starts at %j', (page, total, next) => {
    expect(nextSessionsOffset(page, total)).toBe(next);
  });
});

describe('vote-aware title', () => {
  const candidates = [
    { id: 'c1', gameId: 'g1', game: { title: 'Valheim' } },
    { id: 'c2', gameId: 'g2', game: { title: 'Dota' } },
  ];
  it.each([
    ['no candidates', undefined, undefined, 'Valheim'],
    ['no tallies', candidates, undefined, 'Voting in progress'],
    ['all zero', candidates, [{ gameId: 'g1', count: 0 }, { gameId: 'g2', count: 0 }], 'Voting in progress'],
    ['a tie', candidates, [{ gameId: 'g1', count: 2 }, { gameId: 'g2', count: 2 }], 'Undecided'],
    ['a winner', candidates, [{ gameId: 'g1', count: 1 }, { gameId: 'g2', count: 3 }], 'Dota'],
  ])('%s', (_label, cands, tallies, title) => {
    expect(resolveSessionVoteAwareGameTitle(session({ candidates: cands, voteTallies: tallies }))).toBe(title);
  });
});

describe('planner rows', () => {
  it('keeps sessions from an hour ago, names the day in the zone and counts the lobby', () => {
    const list = [
      session({ id: 'gone', scheduledAt: at(-61 * 60_000) }),
      session({ id: 'late', scheduledAt: at(-59 * 60_000), people: [['me', 'ACCEPTED', 'Mo'], ['x', 'INVITED']] }),
      session({ id: 'tmrw', scheduledAt: at(20 * H), creator: null }),
      session({ id: 'far', scheduledAt: at(80 * H), people: allAccepted(5) }),
    ];
    const rows = upcomingLauncherSessions(list, 'me', 8, 'Europe/Warsaw', NOW);
    expect(rows.map((r) => [r.id, r.day, r.time, r.host, r.participants.join(''), r.filled, r.capacity, r.myStatus])).toEqual([
      ['late', 'Today', '12:01', 'Hana', 'M', 1, 4, 'ACCEPTED'],
      ['tmrw', 'Tomorrow', '09:00', 'Host', 'H', 0, 4, undefined],
      ['far', 'Sat, Jan 6', '21:00', 'Hana', 'ppppp', 5, 5, undefined],
    ]);
    expect(upcomingLauncherSessions(list, 'me', 1, 'UTC', NOW)).toHaveLength(1);
  });
});

describe('links and fragments', () => {
  it.each([
    ['0f8fad5b-d9cb-469f-a165-70867728950e', 'https://quillmar.test/join/session/0f8fad5b-d9cb-469f-a165-70867728950e'],
    ['0F8FAD5B-D9CB-169F-B165-70867728950E', 'https://quillmar.test/join/session/0F8FAD5B-D9CB-169F-B165-70867728950E'],
    ['0f8fad5b-d9cb-669f-a165-70867728950e', null], // version 6
    ['0f8fad5b-d9cb-469f-c165-70867728950e', null], // variant c
    ['../../admin', null],
    ['', null],
  ])('invite link for %j', (id, link) => {
    expect(sessionInviteLink('https://quillmar.test/', id)).toBe(link);
  });

  it.each([
    ['#session-abc', 'abc'],
    ['#session-', null],
    ['#other', null],
    ['', null],
    ['#session-%E0%A4%A', '%E0%A4%A'],
  ])('fragment %j selects %j', (hash, id) => {
    expect(sessionIdFromHash(hash)).toBe(id);
  });
});
