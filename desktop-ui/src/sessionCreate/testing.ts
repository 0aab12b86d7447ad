// For tests of the create page's rules: one moment, one classic form and its checks' context.
import type { ClassicForm } from './form';

/** Wednesday 3 January 2024, 12:00 UTC. */
export const NOW = Date.parse('2024-01-03T12:00:00Z');

export const classicForm = (over: Partial<ClassicForm> = {}): ClassicForm => ({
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

export const ctx = { zone: 'America/Los_Angeles', effectiveParticipants: ['f1'], sharedGameIds: ['g1'], discordLinked: false };
