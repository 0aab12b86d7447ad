import { describe, expect, it } from 'vitest';

import { clampOccurrences, emptyForm, type SessionForm } from './form';
import { classicForm, ctx } from './testing';
import { buildClassicRequest, buildCreateRequest, channelPostFailureText } from './validation';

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
    const once = buildClassicRequest(classicForm(), ctx);
    expect(once).toMatchObject({ request: { title: 'Friday raid', hostNotes: null, occurrences: 1, discordGuildId: null, discordChannelId: null } });
    expect(buildClassicRequest(classicForm({ recurrence: 'WEEKLY' }), ctx)).toMatchObject({ request: { occurrences: 5 } });
  });

  it.each([
    ['no game', classicForm({ gameId: '' }), ctx, 'Select a game.'],
    ['no start', classicForm({ scheduledAt: '' }), ctx, 'Choose a date and time on the Schedule step.'],
    ['a bad start', classicForm({ scheduledAt: 'soon' }), ctx, 'Enter a valid date and time on the Schedule step.'],
    ['an unshared game', classicForm({ gameId: 'g2' }), ctx, 'Selected game is not shared with all invited friends. Pick a title from the group list.'],
    ['a channel without Discord', classicForm({ discordInviteMode: 'channel' }), ctx, 'Connect Discord first to post session invites to a channel.'],
    ['a server but no channel', classicForm({ discordInviteMode: 'channel', discordGuildId: 'g' }), { ...ctx, discordLinked: true }, 'Select a Discord server and channel.'],
  ])('refuses %s', (_label, f, c, error) => {
    expect(buildClassicRequest(f, c)).toEqual({ error });
  });

  it('plans solo with any game and posts to a channel without participants', () => {
    expect(buildClassicRequest(classicForm({ gameId: 'g9', participantUserIds: [] }), { ...ctx, effectiveParticipants: [] })).toHaveProperty('request');
    const channel = buildClassicRequest(classicForm({ discordInviteMode: 'channel', discordGuildId: 'gd', discordChannelId: 'ch' }), { ...ctx, discordLinked: true });
    expect(channel).toMatchObject({ request: { participantUserIds: [], discordGuildId: 'gd', discordChannelId: 'ch' } });
  });

  it('writes the channel-post failure with its detail', () => {
    expect(channelPostFailureText('  Missing Access ')).toContain('did not go through: Missing Access. Check bot');
    expect(channelPostFailureText(null)).toContain('did not go through: Unknown error.');
  });
});

describe('shortlist', () => {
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
