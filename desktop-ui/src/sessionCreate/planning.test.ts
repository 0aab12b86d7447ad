import { describe, expect, it } from 'vitest';

import { emptyWeekGrid } from '../time/zones';
import {
  bestRun,
  buildClassicRequest,
  channelPostFailureText,
  buildCreateRequest,
  clampOccurrences,
  DRAFT_STORAGE_ITEM,
  emptyForm,
  keepShared,
  orderForShortlist,
  suggestionScore,
  toggleShortlist,
  type SessionForm,
  type SharedGame,
  initialRange,
  nearestDateWithWeekday,
  saveDraft,
  scheduledAtFromPlan,
  takeDraft,
  type ClassicForm,
  type SessionCreateDraft,
} from './planning';

// Wednesday 3 January 2024, 12:00 UTC.
const NOW = Date.parse('2024-01-03T12:00:00Z');

const form = (over: Partial<ClassicForm> = {}): ClassicForm => ({
  gameId: 'g1',
  title: '  Friday raid ',
  hostNotes: '   ',
  scheduledAt: '2024-01-05T18:00',
  recurrence: 'NONE',
  occurrences: 5,
  participantUserIds: ['f1'],
  discordInviteMode: 'friends',
  discordGuildId: '',
  discordChannelId: '',
  ...over,
});
const ctx = { zone: 'America/Los_Angeles', effectiveParticipants: ['f1'], sharedGameIds: ['g1'], discordLinked: false };

describe('planning the start', () => {
  it.each([
    ['America/Los_Angeles', '2024-01-05', '2024-01-06T02:00:00.000Z'],
    ['Asia/Kolkata', '2024-01-05', '2024-01-05T12:30:00.000Z'],
    ['Pacific/Kiritimati', '2024-01-05', '2024-01-05T04:00:00.000Z'],
  ])('posts Friday 18:00 in %s as the exact instant', (zone, date, iso) => {
    const planDate = nearestDateWithWeekday(4, zone, 'local', NOW);
    expect(planDate).toBe(date);
    const start = scheduledAtFromPlan(planDate, 18, zone, 'local', '2024-01-03T00:00');
    expect(start).toBe(`${date}T18:00`);
    const built = buildClassicRequest(form({ scheduledAt: start }), { ...ctx, zone });
    expect(built).toMatchObject({ request: { scheduledAt: iso } });
  });

  it('reads weekdays in the zone: late Wednesday UTC is already Thursday in Auckland', () => {
    const late = Date.parse('2024-01-03T20:00:00Z');
    expect(nearestDateWithWeekday(2, 'Pacific/Auckland', 'local', late)).toBe('2024-01-10');
    expect(nearestDateWithWeekday(2, 'UTC', 'utc', late)).toBe('2024-01-03');
    expect(nearestDateWithWeekday(0, 'UTC', 'utc', late)).toBe('2024-01-08');
  });

  it('never starts before the page opened', () => {
    expect(scheduledAtFromPlan('2024-01-03', 9, 'Europe/Warsaw', 'local', '2024-01-03T13:07')).toBe('2024-01-03T13:07');
    expect(scheduledAtFromPlan('2024-01-03', 22, 'UTC', 'utc', '2024-01-03T13:07')).toBe('2024-01-03T22:00');
  });

  it('picks the best run, earliest on a tie, and falls back to Friday evening', () => {
    const grid = emptyWeekGrid();
    grid[1][20] = 30;
    grid[1][21] = 30;
    grid[3][10] = 60;
    grid[5][1] = 59;
    expect(bestRun(grid)).toEqual({ day: 1, startH: 20, endH: 21 });
    expect(bestRun(emptyWeekGrid())).toBeNull();
    expect(initialRange({ layers: [], sweetSpot: null }, 'UTC', NOW)).toEqual({ day: 4, startH: 18, endH: 20 });
  });

  it('takes the range from the sweet spot regrouped into the zone', () => {
    const mine = emptyWeekGrid();
    const theirs = emptyWeekGrid();
    mine[2][18] = 60; // only mine: not a shared window
    mine[0][8] = 30;
    theirs[0][8] = 20;
    const spot = emptyWeekGrid();
    spot[6][6] = 99; // stale service cell; recomputed from the layers
    const activity = {
      layers: [
        { userId: 'me', included: true, grid: mine, totalMinutes: 90 },
        { userId: 'f1', included: true, grid: theirs, totalMinutes: 20 },
      ],
      sweetSpot: { grid: spot, maxMinutes: 99 },
    };
    expect(initialRange(activity, 'Europe/Warsaw', NOW)).toEqual({ day: 0, startH: 9, endH: 9 });
  });
});

describe('create request', () => {
  it.each([
    ['70', 52],
    ['1.5', 2],
    ['7.9', 7],
    ['-3', 2],
    ['abc', 9],
    ['', 9],
  ])('occurrences typed as %j become %i', (typed, value) => {
    expect(clampOccurrences(typed, 9)).toBe(value);
  });

  it('trims texts, sends one occurrence for a one-time session and the count otherwise', () => {
    const once = buildClassicRequest(form(), ctx);
    expect(once).toMatchObject({ request: { title: 'Friday raid', hostNotes: null, occurrences: 1, discordGuildId: null, discordChannelId: null } });
    expect(buildClassicRequest(form({ recurrence: 'WEEKLY' }), ctx)).toMatchObject({ request: { occurrences: 5 } });
  });

  it.each([
    ['no game', form({ gameId: '' }), ctx, 'Select a game.'],
    ['no start', form({ scheduledAt: '' }), ctx, 'Choose a date and time on the Schedule step.'],
    ['a bad start', form({ scheduledAt: 'soon' }), ctx, 'Enter a valid date and time on the Schedule step.'],
    ['an unshared game', form({ gameId: 'g2' }), ctx, 'Selected game is not shared with all invited friends. Pick a title from the group list.'],
    ['a channel without Discord', form({ discordInviteMode: 'channel' }), ctx, 'Connect Discord first to post session invites to a channel.'],
    ['a server but no channel', form({ discordInviteMode: 'channel', discordGuildId: 'g' }), { ...ctx, discordLinked: true }, 'Select a Discord server and channel.'],
  ])('refuses %s', (_label, f, c, error) => {
    expect(buildClassicRequest(f, c)).toEqual({ error });
  });

  it('plans solo with any game and posts to a channel without participants', () => {
    expect(buildClassicRequest(form({ gameId: 'g9', participantUserIds: [] }), { ...ctx, effectiveParticipants: [] })).toHaveProperty('request');
    const channel = buildClassicRequest(form({ discordInviteMode: 'channel', discordGuildId: 'gd', discordChannelId: 'ch' }), { ...ctx, discordLinked: true });
    expect(channel).toMatchObject({ request: { participantUserIds: [], discordGuildId: 'gd', discordChannelId: 'ch' } });
  });

  it('writes the channel-post failure with its detail', () => {
    expect(channelPostFailureText('  Missing Access ')).toContain('did not go through: Missing Access. Check bot');
    expect(channelPostFailureText(null)).toContain('did not go through: Unknown error.');
  });
});

describe('draft across a Discord connect', () => {
  const draft = (over: Partial<SessionCreateDraft> = {}): SessionCreateDraft => ({
    mode: 'classic',
    savedAt: NOW - 60_000,
    reason: 'discord_oauth',
    snapshot: { ...form(), selectedGameIds: [] },
    ...over,
  });

  it.each([
    ['a fresh draft after linking', draft(), true, true, false],
    ['a fresh draft without linking', draft(), false, false, false],
    ['a draft older than 30 minutes', draft({ savedAt: NOW - 1_800_000 }), true, false, false],
    ['a draft of the other mode', draft({ mode: 'shortlist' }), true, false, true],
  ])('%s', (_label, d, linked, restored, kept) => {
    sessionStorage.clear();
    saveDraft(sessionStorage, d);
    const snapshot = takeDraft(sessionStorage, 'classic', linked, NOW);
    expect(snapshot !== null).toBe(restored);
    if (restored) expect(snapshot?.title).toBe('  Friday raid ');
    expect(sessionStorage.getItem(DRAFT_STORAGE_ITEM) !== null).toBe(kept);
  });

  it('drops an unreadable draft', () => {
    sessionStorage.setItem(DRAFT_STORAGE_ITEM, '{not json');
    expect(takeDraft(sessionStorage, 'classic', true, NOW)).toBeNull();
    expect(sessionStorage.getItem(DRAFT_STORAGE_ITEM)).toBeNull();
  });
});

describe('shortlist', () => {
  const game = (over: Partial<SharedGame> & { id: string }): SharedGame => ({ title: over.id, coverUrl: null, ...over });

  it.each([
    ['no facts', game({ id: 'a' }), 3, 0],
    ['enough store players', game({ id: 'a', storeMaxPlayers: 4 }), 3, 4],
    ['too few store players but a multiplayer game', game({ id: 'a', storeMaxPlayers: 2 }), 3, 1],
    ['a solo game', game({ id: 'a', storeMaxPlayers: 1 }), 3, 0],
    ['Steam online co-op', game({ id: 'a', steamStoreCategories: [{ id: 38 }] }), 2, 2],
    ['Steam ids as text, split screen', game({ id: 'a', steamStoreCategories: [{ id: '39' }, { id: 'x' }, {}] }), 2, 1],
    ['Epic multiplayer path, any case', game({ id: 'a', epicCategoryPaths: ['games/MULTIPLAYER', ''] }), 2, 2],
    ['Epic couch path', game({ id: 'a', epicCategoryPaths: ['games/Couch'] }), 2, 1],
    ['everything', game({ id: 'a', storeMaxPlayers: 8, steamStoreCategories: [{ id: 38 }, { id: 39 }], coverUrl: 'https://x/c.jpg' }), 4, 8],
  ])('scores %s', (_label, g, players, score) => {
    expect(suggestionScore(g, players)).toBe(score);
  });

  it('orders by score, then by title', () => {
    const games = [
      game({ id: '1', title: 'Zeta' }),
      game({ id: '2', title: 'beta', coverUrl: 'https://x/b.jpg' }),
      game({ id: '3', title: 'Alpha', coverUrl: 'https://x/a.jpg' }),
      game({ id: '4', title: 'Gamma', storeMaxPlayers: 6 }),
    ];
    expect(orderForShortlist(games, 3).map((g) => g.title)).toEqual(['Gamma', 'Alpha', 'beta', 'Zeta']);
  });

  it('holds at most five games and ignores a sixth', () => {
    let picked: string[] = [];
    for (const id of ['a', 'b', 'c', 'd', 'e', 'f']) picked = toggleShortlist(picked, id);
    expect(picked).toEqual(['a', 'b', 'c', 'd', 'e']);
    expect(toggleShortlist(picked, 'b')).toEqual(['a', 'c', 'd', 'e']);
  });

  it('keeps only games still shared, in the order chosen', () => {
    const shared = [game({ id: 'c' }), game({ id: 'a' })];
    expect(keepShared(['a', 'b', 'c'], shared)).toEqual(['a', 'c']);
    const same = ['c', 'a'];
    expect(keepShared(same, shared)).toBe(same);
    expect(keepShared(['a'], [])).toEqual([]);
  });

  const shortlistForm = (over: Partial<SessionForm> = {}): SessionForm => ({
    ...emptyForm(),
    selectedGameIds: ['g3', 'g1'],
    scheduledAt: '2024-01-05T18:00',
    participantUserIds: ['f1'],
    ...over,
  });

  it('sends the first game chosen as the game and the candidates sorted by id', () => {
    expect(buildCreateRequest('shortlist', shortlistForm({ discordInviteMode: 'channel', discordGuildId: 'gd' }), ctx)).toEqual({
      request: {
        gameId: 'g3',
        candidateGameIds: ['g1', 'g3'],
        scheduledAt: '2024-01-06T02:00:00.000Z',
        title: null,
        hostNotes: null,
        participantUserIds: ['f1'],
        recurrence: 'NONE',
        occurrences: 1,
        discordInviteMode: 'friends',
        discordGuildId: null,
        discordChannelId: null,
      },
    });
  });

  it.each([
    ['no friend', shortlistForm(), { ...ctx, effectiveParticipants: [] }, 'Select at least one friend.'],
    ['one game', shortlistForm({ selectedGameIds: ['g1'] }), ctx, 'Select between 2 and 5 games on the shortlist.'],
    ['six games', shortlistForm({ selectedGameIds: ['1', '2', '3', '4', '5', '6'] }), ctx, 'Select between 2 and 5 games on the shortlist.'],
    ['no start', shortlistForm({ scheduledAt: '' }), ctx, 'Choose a date and time.'],
    ['a bad start', shortlistForm({ scheduledAt: '2024-13-45T99:99' }), ctx, 'Enter a valid date and time on the Schedule step.'],
  ])('refuses %s', (_label, f, c, error) => {
    expect(buildCreateRequest('shortlist', f, c)).toEqual({ error });
  });
});

describe('draft contents', () => {
  it('restores only the members of the form, each of its own type', () => {
    sessionStorage.clear();
    sessionStorage.setItem(
      DRAFT_STORAGE_ITEM,
      JSON.stringify({
        mode: 'shortlist',
        savedAt: NOW,
        reason: 'discord_oauth',
        snapshot: {
          title: 'Raid',
          occurrences: 70,
          recurrence: 'HOURLY',
          selectedGameIds: ['a', 1, 'b', 'c', 'd', 'e', 'f'],
          participantUserIds: 'f1',
          discordInviteMode: 'channel',
          injected: '<b>',
        },
      }),
    );
    expect(takeDraft(sessionStorage, 'shortlist', true, NOW)).toEqual({
      title: 'Raid',
      occurrences: 52,
      selectedGameIds: ['a', 'b', 'c', 'd', 'e'],
      discordInviteMode: 'channel',
    });
  });
});
