// Checking the form before it is sent, and the create request built from it.
import { datetimeLocalToUtcIso } from '../time/zones';
import '../i18n/texts/session.create';
import { translate } from '../i18n/translate';
import { parseWallClock } from './dateTime';
import { clampOccurrenceCount, type ClassicForm, type CreateMode, type InviteMode, type Recurrence } from './form';
import { MAX_SHORTLIST, MIN_SHORTLIST } from './shortlist';

/** The start as ISO UTC: a bare wall-clock text is read in the zone, anything else as a date. */
export function startToUtcIso(scheduledAt: string, zone: string): string | null {
  try {
    if (/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}/.test(scheduledAt) && !/(Z|[+-]\d{2}:\d{2})$/i.test(scheduledAt)) {
      // A month 13 or an hour 99 would roll over into another date instead of failing.
      if (!parseWallClock(scheduledAt)) return null;
      return datetimeLocalToUtcIso(scheduledAt, zone);
    }
    const ms = Date.parse(scheduledAt);
    return Number.isFinite(ms) ? new Date(ms).toISOString() : null;
  } catch {
    return null;
  }
}

export interface CreateRequest {
  gameId: string;
  candidateGameIds?: string[];
  scheduledAt: string;
  title: string | null;
  hostNotes: string | null;
  participantUserIds: string[];
  recurrence: Recurrence;
  occurrences: number;
  discordInviteMode: InviteMode;
  discordGuildId: string | null;
  discordChannelId: string | null;
}

export interface ValidationContext {
  zone: string;
  effectiveParticipants: string[];
  sharedGameIds: string[] | null;
  discordLinked: boolean;
}

/** The validation texts, keyed like the text table's session.create.errors. */
export type CreateErrorKey =
  | 'selectGame'
  | 'scheduleRequired'
  | 'scheduleRequiredShort'
  | 'scheduleInvalid'
  | 'scheduleInvalidShort'
  | 'selectFriend'
  | 'shortlistGameCount'
  | 'gameNotShared'
  | 'connectDiscordForDm'
  | 'selectDiscordChannel';

const trimmedOrNull = (text: string) => (text.trim() === '' ? null : text.trim());

/** The create request, or the text of the first validation failure. */
export function buildCreateRequest(
  mode: CreateMode,
  form: ClassicForm,
  ctx: ValidationContext,
): { request: CreateRequest } | { error: string } {
  const built = validateAndBuild(mode, form, ctx);
  return 'error' in built ? { error: translate(`session.create.errors.${built.error}`) } : built;
}

export function buildClassicRequest(form: ClassicForm, ctx: ValidationContext) {
  return buildCreateRequest('classic', form, ctx);
}

function validateAndBuild(
  mode: CreateMode,
  form: ClassicForm,
  ctx: ValidationContext,
): { request: CreateRequest } | { error: CreateErrorKey } {
  const selected = form.selectedGameIds ?? [];
  if (mode === 'classic') {
    if (!form.gameId) return { error: 'selectGame' };
    if (!form.scheduledAt) return { error: 'scheduleRequired' };
    if (!startToUtcIso(form.scheduledAt, ctx.zone)) return { error: 'scheduleInvalid' };
  } else {
    if (ctx.effectiveParticipants.length === 0) return { error: 'selectFriend' };
    if (selected.length < MIN_SHORTLIST || selected.length > MAX_SHORTLIST) return { error: 'shortlistGameCount' };
    if (!form.scheduledAt) return { error: 'scheduleRequiredShort' };
    if (!startToUtcIso(form.scheduledAt, ctx.zone)) return { error: 'scheduleInvalid' };
  }
  if (
    mode === 'classic' &&
    ctx.effectiveParticipants.length > 0 &&
    ctx.sharedGameIds &&
    ctx.sharedGameIds.length > 0 &&
    !ctx.sharedGameIds.includes(form.gameId)
  ) {
    return { error: 'gameNotShared' };
  }
  const start = startToUtcIso(form.scheduledAt, ctx.zone);
  if (!start) return { error: 'scheduleInvalidShort' };
  const channel = mode === 'classic' && form.discordInviteMode === 'channel';
  if (channel && !ctx.discordLinked) return { error: 'connectDiscordForDm' };
  if (channel && (!form.discordGuildId || !form.discordChannelId)) return { error: 'selectDiscordChannel' };
  if (mode === 'shortlist' && form.participantUserIds.length === 0) return { error: 'selectFriend' };
  const common = {
    scheduledAt: start,
    title: trimmedOrNull(form.title),
    hostNotes: trimmedOrNull(form.hostNotes),
    recurrence: form.recurrence,
    occurrences: form.recurrence === 'NONE' ? 1 : clampOccurrenceCount(form.occurrences),
  };
  if (mode === 'shortlist') {
    return {
      request: {
        gameId: selected[0],
        candidateGameIds: [...selected].sort(),
        ...common,
        participantUserIds: form.participantUserIds,
        discordInviteMode: 'friends',
        discordGuildId: null,
        discordChannelId: null,
      },
    };
  }
  return {
    request: {
      gameId: form.gameId,
      ...common,
      participantUserIds: channel ? [] : form.participantUserIds,
      discordInviteMode: channel ? 'channel' : 'friends',
      discordGuildId: channel ? form.discordGuildId : null,
      discordChannelId: channel ? form.discordChannelId : null,
    },
  };
}

export function channelPostFailureText(detail: string | null | undefined): string {
  const text = (detail ?? '').trim() || 'Unknown error';
  return translate('session.create.errors.discordChannelFailed', { detail: text });
}
