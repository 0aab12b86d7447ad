// The page's form: everything the user sets on the create page, as the draft keeps it.

export type CreateMode = 'classic' | 'shortlist';
export type InviteMode = 'friends' | 'channel';
export type Recurrence = 'NONE' | 'DAILY' | 'WEEKLY' | 'MONTHLY';

export interface SessionForm {
  gameId: string;
  selectedGameIds: string[];
  title: string;
  hostNotes: string;
  scheduledAt: string;
  recurrence: Recurrence;
  occurrences: number;
  participantUserIds: string[];
  discordInviteMode: InviteMode;
  discordGuildId: string;
  discordChannelId: string;
}
/** The form without the shortlist, as older callers build it. */
export type ClassicForm = Omit<SessionForm, 'selectedGameIds'> & { selectedGameIds?: string[] };

export function emptyForm(gameId = ''): SessionForm {
  return {
    gameId,
    selectedGameIds: [],
    title: '',
    hostNotes: '',
    scheduledAt: '',
    recurrence: 'NONE',
    occurrences: 2,
    participantUserIds: [],
    discordInviteMode: 'friends',
    discordGuildId: '',
    discordChannelId: '',
  };
}

const withinOccurrences = (n: number) => Math.min(52, Math.max(2, Math.floor(n)));

/** A typed occurrence count: rounded down, kept within 2..52; a non-number changes nothing. */
export function clampOccurrences(typed: string, current: number): number {
  const value = Number.parseFloat(typed);
  return Number.isFinite(value) ? withinOccurrences(value) : current;
}

/** A stored occurrence count within 2..52; a non-number is the default 2. */
export function clampOccurrenceCount(n: number): number {
  return Number.isFinite(n) ? withinOccurrences(n) : 2;
}
