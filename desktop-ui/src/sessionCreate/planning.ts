// Session creation rules: the initial range from the heatmap, the plan date, the start text,
// validation and the create request.
import {
  datetimeLocalToUtcIso,
  localCalendarPartsFromUtcMs,
  localMonday0AndHourFromUtcMs,
  minCellwiseGrids,
  rebucketUtcGridToLocal,
  utcMsFromLocalPlanYmdHour,
  type WeekGrid,
} from '../time/zones';
import type { WeeklyActivity } from '../time/heatmapModel';

export interface PlanRange {
  day: number;
  startH: number;
  endH: number;
}

export type GridScale = 'utc' | 'local';
export type Recurrence = 'NONE' | 'DAILY' | 'WEEKLY' | 'MONTHLY';

const DAY_MS = 86_400_000;
const pad2 = (n: number) => String(n).padStart(2, '0');
const ymd = (y: number, m: number, d: number) => `${String(y).padStart(4, '0')}-${pad2(m)}-${pad2(d)}`;

export const FALLBACK_RANGE: PlanRange = { day: 4, startH: 18, endH: 20 };

export function gridScaleForZone(zone: string): GridScale {
  return zone === 'UTC' ? 'utc' : 'local';
}

/** The run of consecutive played hours with the largest sum; the earliest wins a tie. */
export function bestRun(grid: WeekGrid): PlanRange | null {
  let best: PlanRange | null = null;
  let bestScore = 0;
  for (let day = 0; day < 7; day++) {
    let h = 0;
    while (h < 24) {
      if (!(Number(grid?.[day]?.[h] ?? 0) > 0)) {
        h++;
        continue;
      }
      const start = h;
      let score = 0;
      while (h < 24 && Number(grid[day][h]) > 0) score += Number(grid[day][h++]);
      if (score > bestScore) {
        bestScore = score;
        best = { day, startH: start, endH: h - 1 };
      }
    }
  }
  return best;
}

export function initialRange(activity: WeeklyActivity, zone: string, now?: number): PlanRange {
  const local = gridScaleForZone(zone) === 'local';
  const regroup = (grid: WeekGrid) => (local ? rebucketUtcGridToLocal(grid, zone, now) : grid);
  const included = (activity.layers ?? []).filter((l) => l.included).map((l) => regroup(l.grid));
  let spot: WeekGrid | null = null;
  if (activity.sweetSpot) {
    spot = local && included.length >= 2 ? minCellwiseGrids(included).grid : regroup(activity.sweetSpot.grid);
  }
  const sums = Array.from({ length: 7 }, (_, d) =>
    Array.from({ length: 24 }, (_, h) => included.reduce((s, g) => s + Number(g[d][h] ?? 0), 0)),
  );
  return (spot && bestRun(spot)) || bestRun(sums) || FALLBACK_RANGE;
}

/** The nearest date (today included) whose weekday is w, Monday 0. */
export function nearestDateWithWeekday(weekday: number, zone: string, scale: GridScale, now = Date.now()): string {
  if (scale === 'utc') {
    let at = now;
    for (let i = 0; i < 14; i++, at += DAY_MS) {
      const d = new Date(at);
      if ((d.getUTCDay() + 6) % 7 === weekday) return ymd(d.getUTCFullYear(), d.getUTCMonth() + 1, d.getUTCDate());
    }
    const d = new Date(now);
    return ymd(d.getUTCFullYear(), d.getUTCMonth() + 1, d.getUTCDate());
  }
  const today = localCalendarPartsFromUtcMs(now, zone);
  for (let n = 0; n < 14; n++) {
    const day = new Date(Date.UTC(today.year, today.month - 1, today.day + n));
    const text = ymd(day.getUTCFullYear(), day.getUTCMonth() + 1, day.getUTCDate());
    const noon = utcMsFromLocalPlanYmdHour(text, 12, zone);
    if (localMonday0AndHourFromUtcMs(noon, zone).day === weekday) return text;
  }
  return ymd(today.year, today.month, today.day);
}

/** The start text for a plan date and hour, never earlier than the page's minimum. */
export function scheduledAtFromPlan(planDate: string, startH: number, zone: string, scale: GridScale, minLocal: string): string {
  let text: string;
  if (scale === 'local') {
    const p = localCalendarPartsFromUtcMs(utcMsFromLocalPlanYmdHour(planDate, startH, zone, 0), zone);
    text = `${ymd(p.year, p.month, p.day)}T${pad2(p.hour)}:${pad2(p.minute)}`;
  } else {
    text = `${planDate}T${pad2(startH)}:00`;
  }
  return text < minLocal ? minLocal : text;
}

/** A typed occurrence count: rounded down, kept within 2..52; a non-number changes nothing. */
export function clampOccurrences(typed: string, current: number): number {
  const value = Number.parseFloat(typed);
  if (!Number.isFinite(value)) return current;
  return Math.min(52, Math.max(2, Math.floor(value)));
}

/** The start as ISO UTC: a bare wall-clock text is read in the zone, anything else as a date. */
export function startToUtcIso(scheduledAt: string, zone: string): string | null {
  try {
    if (/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}/.test(scheduledAt) && !/(Z|[+-]\d{2}:\d{2})$/i.test(scheduledAt)) {
      return datetimeLocalToUtcIso(scheduledAt, zone);
    }
    const ms = Date.parse(scheduledAt);
    return Number.isFinite(ms) ? new Date(ms).toISOString() : null;
  } catch {
    return null;
  }
}

export interface ClassicForm {
  gameId: string;
  title: string;
  hostNotes: string;
  scheduledAt: string;
  recurrence: Recurrence;
  occurrences: number;
  participantUserIds: string[];
  discordInviteMode: 'friends' | 'channel';
  discordGuildId: string;
  discordChannelId: string;
}

export interface CreateRequest {
  gameId: string;
  scheduledAt: string;
  title: string | null;
  hostNotes: string | null;
  participantUserIds: string[];
  recurrence: Recurrence;
  occurrences: number;
  discordInviteMode: 'friends' | 'channel';
  discordGuildId: string | null;
  discordChannelId: string | null;
}

export interface ValidationContext {
  zone: string;
  effectiveParticipants: string[];
  sharedGameIds: string[] | null;
  discordLinked: boolean;
}

/** The create request, or the first validation failure's text. */
export function buildClassicRequest(form: ClassicForm, ctx: ValidationContext): { request: CreateRequest } | { error: string } {
  if (!form.gameId) return { error: 'Select a game.' };
  if (!form.scheduledAt) return { error: 'Choose a date and time on the Schedule step.' };
  const start = startToUtcIso(form.scheduledAt, ctx.zone);
  if (!start) return { error: 'Enter a valid date and time on the Schedule step.' };
  if (
    ctx.effectiveParticipants.length > 0 &&
    ctx.sharedGameIds &&
    ctx.sharedGameIds.length > 0 &&
    !ctx.sharedGameIds.includes(form.gameId)
  ) {
    return { error: 'Selected game is not shared with all invited friends. Pick a title from the group list.' };
  }
  const channel = form.discordInviteMode === 'channel';
  if (channel && !ctx.discordLinked) return { error: 'Connect Discord first to post session invites to a channel.' };
  if (channel && (!form.discordGuildId || !form.discordChannelId)) return { error: 'Select a Discord server and channel.' };
  const trimmedOrNull = (text: string) => (text.trim() === '' ? null : text.trim());
  return {
    request: {
      gameId: form.gameId,
      scheduledAt: start,
      title: trimmedOrNull(form.title),
      hostNotes: trimmedOrNull(form.hostNotes),
      participantUserIds: channel ? [] : form.participantUserIds,
      recurrence: form.recurrence,
      occurrences: form.recurrence === 'NONE' ? 1 : form.occurrences,
      discordInviteMode: form.discordInviteMode,
      discordGuildId: channel && form.discordChannelId ? form.discordGuildId || null : null,
      discordChannelId: form.discordChannelId || null,
    },
  };
}

export function channelPostFailureText(detail: string | null | undefined): string {
  const text = (detail ?? '').trim() || 'Unknown error';
  return `Session was saved. Discord channel post did not go through: ${text}. Check bot permissions on that channel, wait a minute if rate limited, then create another session or post manually.`;
}

// --- the draft kept across a Discord connect in the browser -----------------------------------

export const DRAFT_STORAGE_ITEM = 'quillmar:sessionCreateDraft';
export const DRAFT_MAX_AGE_MS = 1_800_000;

export interface SessionCreateDraft {
  mode: 'classic' | 'shortlist';
  savedAt: number;
  reason: 'discord_oauth';
  snapshot: ClassicForm & { selectedGameIds: string[] };
}

export function saveDraft(storage: Storage, draft: SessionCreateDraft): void {
  try {
    storage.setItem(DRAFT_STORAGE_ITEM, JSON.stringify(draft));
  } catch {
    // No storage: the page simply opens empty after the round trip.
  }
}

/** Reads the draft once at page open: only a fresh draft of this mode after a Discord link. */
export function takeDraft(
  storage: Storage,
  mode: 'classic' | 'shortlist',
  discordLinked: boolean,
  now = Date.now(),
): SessionCreateDraft['snapshot'] | null {
  let raw: string | null;
  try {
    raw = storage.getItem(DRAFT_STORAGE_ITEM);
  } catch {
    return null;
  }
  if (raw === null) return null;
  let draft: Partial<SessionCreateDraft> | null = null;
  try {
    draft = JSON.parse(raw) as Partial<SessionCreateDraft>;
  } catch {
    draft = null;
  }
  const remove = () => {
    try {
      storage.removeItem(DRAFT_STORAGE_ITEM);
    } catch {
      // Nothing more to do.
    }
  };
  const valid =
    !!draft &&
    typeof draft === 'object' &&
    draft.reason === 'discord_oauth' &&
    typeof draft.savedAt === 'number' &&
    now - draft.savedAt < DRAFT_MAX_AGE_MS &&
    !!draft.snapshot &&
    typeof draft.snapshot === 'object';
  if (valid && draft!.mode !== mode) return null;
  if (!valid) {
    remove();
    return null;
  }
  remove();
  return discordLinked ? draft!.snapshot! : null;
}
