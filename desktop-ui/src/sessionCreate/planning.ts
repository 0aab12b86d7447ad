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
import { translate } from '../i18n/translate';
import { parseWallClock } from './dateTime';
import { pad2, ymd } from '../time/datePad';

export interface PlanRange {
  day: number;
  startH: number;
  endH: number;
}

export type GridScale = 'utc' | 'local';
export type Recurrence = 'NONE' | 'DAILY' | 'WEEKLY' | 'MONTHLY';

const DAY_MS = 86_400_000;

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

export type CreateMode = 'classic' | 'shortlist';
export type InviteMode = 'friends' | 'channel';

/** Everything the user sets on the page; the draft keeps exactly this. */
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

export const MAX_SHORTLIST = 5;
export const MIN_SHORTLIST = 2;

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

function clampOccurrenceCount(n: number): number {
  return Number.isFinite(n) ? Math.min(52, Math.max(2, Math.floor(n))) : 2;
}

// --- the shortlist --------------------------------------------------------------------------

export interface SharedGame {
  id: string;
  title: string;
  genre?: string | null;
  coverUrl?: string | null;
  storeMaxPlayers?: number | null;
  steamStoreCategories?: Array<{ id?: unknown }> | null;
  epicCategoryPaths?: string[] | null;
}

const ONLINE_COOP = /\bonline|multiplayer|co[\s_-]?op\b/i;
const LOCAL_COOP = /\bsplit[\s_-]*screen|local[\s_-]*coop|couch\b/i;

/** How well a shared game suits a group of `players`: store player count, co-op tags, a cover. */
export function suggestionScore(game: SharedGame, players: number): number {
  let score = 0;
  const max = game.storeMaxPlayers;
  if (typeof max === 'number' && Number.isFinite(max)) {
    if (max >= players) score += 4;
    else if (max >= 2) score += 1;
  }
  const ids = (game.steamStoreCategories ?? [])
    .map((c) => (c && typeof c === 'object' ? c.id : undefined))
    .map((id) => (typeof id === 'number' ? id : typeof id === 'string' && id.trim() !== '' ? Number(id) : NaN))
    .filter((id) => Number.isFinite(id));
  const paths = (game.epicCategoryPaths ?? [])
    .filter((p): p is string => typeof p === 'string')
    .map((p) => p.toLowerCase())
    .filter((p) => p !== '')
    .join(' ');
  if (ids.includes(38) || ONLINE_COOP.test(paths)) score += 2;
  if (ids.includes(39) || LOCAL_COOP.test(paths)) score += 1;
  if (game.coverUrl) score += 1;
  return score;
}

const englishCollator = new Intl.Collator('en');

/** The shared list ordered for a shortlist: best suggestion first, ties by title. */
export function orderForShortlist(games: SharedGame[], players: number): SharedGame[] {
  return games
    .map((g) => ({ g, score: suggestionScore(g, players) }))
    .sort((a, b) => b.score - a.score || englishCollator.compare(a.g.title, b.g.title))
    .map((x) => x.g);
}

/** A tile click on the shortlist: add while there is room, remove when chosen. */
export function toggleShortlist(selected: string[], id: string): string[] {
  if (selected.includes(id)) return selected.filter((x) => x !== id);
  return selected.length < MAX_SHORTLIST ? [...selected, id] : selected;
}

/** The shortlist after the shared list changed: only games still shared, in their order. */
export function keepShared(selected: string[], shared: SharedGame[]): string[] {
  if (shared.length === 0) return selected.length === 0 ? selected : [];
  const ids = new Set(shared.map((g) => g.id));
  const kept = selected.filter((id) => ids.has(id));
  return kept.length === selected.length ? selected : kept;
}

export function channelPostFailureText(detail: string | null | undefined): string {
  const text = (detail ?? '').trim() || 'Unknown error';
  return translate('session.create.errors.discordChannelFailed', { detail: text });
}

// --- the draft kept across a Discord connect in the browser -----------------------------------

export const DRAFT_STORAGE_ITEM = 'quillmar:sessionCreateDraft';
export const DRAFT_MAX_AGE_MS = 1_800_000;

export interface SessionCreateDraft {
  mode: 'classic' | 'shortlist';
  savedAt: number;
  reason: 'discord_oauth';
  snapshot: SessionForm;
}

export function saveDraft(storage: Storage, draft: SessionCreateDraft): void {
  try {
    storage.setItem(DRAFT_STORAGE_ITEM, JSON.stringify(draft));
  } catch {
    // No storage: the page simply opens empty after the round trip.
  }
}

/**
 * What the page does with a stored draft when it opens: restore it only when it is fresh, of this
 * mode and the URL says Discord was linked; drop it unless it belongs to the other mode.
 */
export function readDraft(
  storage: Storage,
  mode: CreateMode,
  discordLinked: boolean,
  now = Date.now(),
): { snapshot: Partial<SessionForm> | null; remove: boolean } {
  let raw: string | null;
  try {
    raw = storage.getItem(DRAFT_STORAGE_ITEM);
  } catch {
    return { snapshot: null, remove: false };
  }
  if (raw === null) return { snapshot: null, remove: false };
  let draft: Partial<SessionCreateDraft> | null = null;
  try {
    draft = JSON.parse(raw) as Partial<SessionCreateDraft>;
  } catch {
    draft = null;
  }
  const valid =
    !!draft &&
    typeof draft === 'object' &&
    draft.reason === 'discord_oauth' &&
    typeof draft.savedAt === 'number' &&
    now - draft.savedAt < DRAFT_MAX_AGE_MS &&
    !!draft.snapshot &&
    typeof draft.snapshot === 'object';
  if (valid && draft!.mode !== mode) return { snapshot: null, remove: false };
  return { snapshot: valid && discordLinked ? sanitizeSnapshot(draft!.snapshot) : null, remove: true };
}

export function removeDraft(storage: Storage): void {
  try {
    storage.removeItem(DRAFT_STORAGE_ITEM);
  } catch {
    // No storage: nothing to remove.
  }
}

/** Reads the draft once at page open and removes what it should. */
export function takeDraft(
  storage: Storage,
  mode: CreateMode,
  discordLinked: boolean,
  now = Date.now(),
): Partial<SessionForm> | null {
  const { snapshot, remove } = readDraft(storage, mode, discordLinked, now);
  if (remove) removeDraft(storage);
  return snapshot;
}

/** Only the members of the form, each of its own type: a tampered draft cannot break the page. */
function sanitizeSnapshot(raw: unknown): Partial<SessionForm> {
  const out: Partial<SessionForm> = {};
  if (!raw || typeof raw !== 'object') return out;
  const r = raw as Record<string, unknown>;
  const text = (k: 'gameId' | 'title' | 'hostNotes' | 'scheduledAt' | 'discordGuildId' | 'discordChannelId') => {
    if (typeof r[k] === 'string') out[k] = r[k] as string;
  };
  text('gameId');
  text('title');
  text('hostNotes');
  text('scheduledAt');
  text('discordGuildId');
  text('discordChannelId');
  const ids = (v: unknown) => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : undefined);
  const selected = ids(r.selectedGameIds);
  if (selected) out.selectedGameIds = selected.slice(0, MAX_SHORTLIST);
  const participants = ids(r.participantUserIds);
  if (participants) out.participantUserIds = participants;
  if (r.recurrence === 'NONE' || r.recurrence === 'DAILY' || r.recurrence === 'WEEKLY' || r.recurrence === 'MONTHLY') {
    out.recurrence = r.recurrence;
  }
  if (typeof r.occurrences === 'number' && Number.isFinite(r.occurrences)) out.occurrences = clampOccurrenceCount(r.occurrences);
  if (r.discordInviteMode === 'friends' || r.discordInviteMode === 'channel') out.discordInviteMode = r.discordInviteMode;
  return out;
}
