// Time-zone and date helpers for every page: times travel in UTC, everything shown is in the
// user's zone. Built on the platform's Intl so no zone database ships with the UI. None of these
// throw at the page: unknown zones fall back, invalid instants give "Invalid Date".
import { pad2, ymd } from './datePad';

export const HOUR_MS = 3_600_000;
export const DAY_MS = 86_400_000;
/** The hours of a day, 0 to 23, as the grids and pickers list them. */
export const HOURS_OF_DAY: readonly number[] = Array.from({ length: 24 }, (_, h) => h);
/** The text keys of the weekdays, Monday first as the grids and the calendar lay them out. */
export const CALENDAR_WEEKDAY_KEYS = ['mon', 'tue', 'wed', 'thu', 'fri', 'sat', 'sun'] as const;

/** A zone name as given, trimmed; "" when there is none. Only text names a zone, never a number. */
const zoneName = (zone: unknown): string => (typeof zone === 'string' ? zone.trim() : '');

/** The zone the system reports, or null when it cannot be read. */
function systemTimeZone(): string | null {
  try {
    const trimmed = zoneName(Intl.DateTimeFormat().resolvedOptions().timeZone);
    return trimmed === '' ? null : trimmed;
  } catch {
    return null;
  }
}

const knownZones = new Map<string, boolean>();

function isKnownZone(zone: string): boolean {
  let known = knownZones.get(zone);
  if (known === undefined) {
    try {
      new Intl.DateTimeFormat('en-US', { timeZone: zone });
      known = true;
    } catch {
      known = false;
    }
    knownZones.set(zone, known);
  }
  return known;
}

// The profile accepts any text: a name the platform does not know gives way to the system zone,
// so that the zone named on screen is the one the times are shown in.
export function resolveDisplayTimeZone(zone: string | null | undefined): string {
  const trimmed = zoneName(zone);
  if (trimmed !== '' && isKnownZone(trimmed)) return trimmed;
  return systemTimeZone() ?? 'UTC';
}

const formatterCache = new Map<string, Intl.DateTimeFormat>();

// The profile accepts any text as a zone; a name Intl does not know must not break a page, so it
// falls back to the system zone and then to UTC.
function formatter(zone: string, options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  const key = `${zone}\u0000${JSON.stringify(options)}`;
  const cached = formatterCache.get(key);
  if (cached) return cached;
  let made: Intl.DateTimeFormat;
  try {
    made = new Intl.DateTimeFormat('en-US', { ...options, timeZone: zone });
  } catch {
    const fallback = systemTimeZone();
    try {
      made = new Intl.DateTimeFormat('en-US', { ...options, timeZone: fallback ?? 'UTC' });
    } catch {
      made = new Intl.DateTimeFormat('en-US', { ...options, timeZone: 'UTC' });
    }
  }
  formatterCache.set(key, made);
  return made;
}

const PARTS_OPTIONS: Intl.DateTimeFormatOptions = {
  year: 'numeric',
  month: 'numeric',
  day: 'numeric',
  hour: 'numeric',
  minute: 'numeric',
  second: 'numeric',
  weekday: 'short',
  hourCycle: 'h23',
};

/** An instant as the clock of one zone reads it. */
interface ZonedClock {
  year: number;
  month: number;
  day: number;
  hour: number;
  minute: number;
  second: number;
  weekday: string;
}

function wallClock(utcMs: number, zone: string): ZonedClock | null {
  if (!Number.isFinite(utcMs)) return null;
  let parts: Intl.DateTimeFormatPart[];
  try {
    parts = formatter(zone, PARTS_OPTIONS).formatToParts(utcMs);
  } catch {
    return null;
  }
  const num = (type: string, fallback: number): number => {
    const part = parts.find((p) => p.type === type);
    const value = part ? Number(part.value) : NaN;
    return Number.isFinite(value) ? value : fallback;
  };
  return {
    year: num('year', 1970),
    month: num('month', 1),
    day: num('day', 1),
    hour: num('hour', 0),
    minute: num('minute', 0),
    second: num('second', 0),
    weekday: parts.find((p) => p.type === 'weekday')?.value ?? '',
  };
}

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

export interface LocalCalendarParts {
  year: number;
  month: number;
  day: number;
  hour: number;
  minute: number;
}

export function localCalendarPartsFromUtcMs(utcMs: number, zone: string): LocalCalendarParts {
  const wall = wallClock(utcMs, zone);
  if (!wall) return { year: 1970, month: 1, day: 1, hour: 0, minute: 0 };
  return {
    year: wall.year,
    month: wall.month,
    day: wall.day,
    // Some engines write midnight as 24 even with h23.
    hour: clamp(wall.hour === 24 ? 0 : wall.hour, 0, 23),
    minute: clamp(wall.minute, 0, 59),
  };
}

const WEEKDAY_INDEX: Record<string, number> = { Mon: 0, Tue: 1, Wed: 2, Thu: 3, Fri: 4, Sat: 5, Sun: 6 };

export function localMonday0AndHourFromUtcMs(utcMs: number, zone: string): { day: number; hour: number } {
  const wall = wallClock(utcMs, zone);
  const day = wall ? (WEEKDAY_INDEX[wall.weekday] ?? 0) : 0;
  const hour = wall ? clamp(wall.hour === 24 ? 0 : wall.hour, 0, 23) : 0;
  return { day, hour };
}

/** Date.UTC without its reading of years 0 to 99 as 1900 to 1999. */
function utcFromFields(year: number, month: number, day: number, hour: number, minute: number, second = 0): number {
  const at = new Date(0);
  at.setUTCFullYear(year, month - 1, day);
  at.setUTCHours(hour, minute, second, 0);
  return at.getTime();
}

/** The zone's offset from UTC at an instant, in milliseconds (east of UTC positive). */
function offsetMsAt(utcMs: number, zone: string): number {
  const wall = wallClock(utcMs, zone);
  if (!wall) return 0;
  const hour = wall.hour === 24 ? 0 : wall.hour;
  const asUtc = utcFromFields(wall.year, wall.month, wall.day, hour, wall.minute, wall.second);
  return asUtc - Math.floor(utcMs / 1000) * 1000;
}

function parseYmd(ymd: string): [number, number, number] | null {
  const pieces = String(ymd).split('-').map((p) => Number(p));
  if (pieces.length !== 3 || pieces.some((p) => !Number.isFinite(p) || p === 0)) return null;
  return [pieces[0], pieces[1], pieces[2]];
}

/**
 * The instant whose wall clock in the zone shows the date, hour and minute. Offsets are taken a
 * day either side and at the time itself (no zone moves twice within a day), so the search is
 * bounded. A time that exists twice gives the earlier instant; a time in a spring-forward gap does
 * not exist and gives the instant the clocks show after moving forward (02:30 becomes 03:30).
 */
export function utcMsFromLocalPlanYmdHour(ymd: string, hour: number, zone: string, minute = 0): number {
  const parsed = parseYmd(ymd);
  if (!parsed) return Date.UTC(1970, 0, 1, hour, minute);
  const [year, month, day] = parsed;
  const wallAsUtc = utcFromFields(year, month, day, hour, minute);
  if (!Number.isFinite(wallAsUtc)) return wallAsUtc;
  const before = offsetMsAt(wallAsUtc - DAY_MS, zone);
  const candidates = [before, offsetMsAt(wallAsUtc, zone), offsetMsAt(wallAsUtc + DAY_MS, zone)]
    .map((offset) => wallAsUtc - offset)
    .filter((instant) => wallAsUtc - offsetMsAt(instant, zone) === instant)
    .sort((a, b) => a - b);
  if (candidates.length > 0) return candidates[0];
  return wallAsUtc - before;
}

export function datetimeLocalToUtcIso(value: string, zone: string): string {
  const text = String(value ?? '');
  const invalid = () => new Error('Invalid datetime-local value');
  if (text.length < 16) throw invalid();
  const date = text.slice(0, 10);
  const [year, month, day] = date.split('-').map((p) => Number(p));
  if (!year || !month || !day) throw invalid();
  const hourText = text.slice(11, 13);
  const minuteText = text.slice(14, 16);
  if (!/^\d{2}$/.test(hourText) || !/^\d{2}$/.test(minuteText)) throw invalid();
  const ms = utcMsFromLocalPlanYmdHour(date, Number(hourText), zone, Number(minuteText));
  if (!Number.isFinite(ms)) throw invalid();
  return new Date(ms).toISOString();
}

function ymdText(parts: LocalCalendarParts): string {
  return ymd(parts.year, parts.month, parts.day);
}

function nowMs(now: Date | number | undefined): number {
  if (now === undefined) return Date.now();
  return typeof now === 'number' ? now : now.getTime();
}

export function minDatetimeLocalInZone(zone: string, now?: Date | number): string {
  const parts = localCalendarPartsFromUtcMs(nowMs(now), zone);
  return `${ymdText(parts)}T${pad2(parts.hour)}:${pad2(parts.minute)}`;
}

export function dayOffsetFromTodayInZone(
  instant: Date | number | string,
  zone: string,
  now?: Date | number,
): number {
  const noonOf = (ms: number) => utcMsFromLocalPlanYmdHour(ymdText(localCalendarPartsFromUtcMs(ms, zone)), 12, zone);
  const target = toMs(instant);
  if (!Number.isFinite(target)) return NaN;
  return Math.round((noonOf(target) - noonOf(nowMs(now))) / DAY_MS);
}

function toMs(instant: Date | number | string): number {
  if (instant instanceof Date) return instant.getTime();
  if (typeof instant === 'number') return instant;
  return new Date(instant).getTime();
}

function formatInstant(
  instant: Date | number | string,
  zone: string | null | undefined,
  options: Intl.DateTimeFormatOptions,
): string {
  const ms = toMs(instant);
  if (!Number.isFinite(ms)) return 'Invalid Date';
  try {
    return formatter(resolveDisplayTimeZone(zone), options).format(ms);
  } catch {
    return 'Invalid Date';
  }
}

export function formatUserDate(instant: Date | number | string, zone: string | null | undefined): string {
  return formatInstant(instant, zone, { weekday: 'short', month: 'short', day: 'numeric' });
}

export function formatUserTime(instant: Date | number | string, zone: string | null | undefined): string {
  return formatInstant(instant, zone, { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' });
}

export function formatUserDateTime(instant: Date | number | string, zone: string | null | undefined): string {
  return formatInstant(instant, zone, {
    month: 'short',
    day: 'numeric',
    year: 'numeric',
    hour: '2-digit',
    minute: '2-digit',
    hourCycle: 'h23',
  });
}

export type WeekGrid = number[][];

/** This week's Monday 00:00 UTC. */
export function utcWeekAnchorMs(now?: Date | number): number {
  const today = new Date(nowMs(now));
  const midnight = Date.UTC(today.getUTCFullYear(), today.getUTCMonth(), today.getUTCDate());
  return midnight - ((today.getUTCDay() + 6) % 7) * DAY_MS;
}

export function emptyWeekGrid(): WeekGrid {
  return Array.from({ length: 7 }, () => new Array<number>(24).fill(0));
}

export function rebucketUtcGridToLocal(grid: WeekGrid, zone: string, now?: Date | number): WeekGrid {
  const local = emptyWeekGrid();
  const anchor = utcWeekAnchorMs(now);
  for (let d = 0; d < 7; d++) {
    for (let h = 0; h < 24; h++) {
      const minutes = Number(grid?.[d]?.[h] ?? 0);
      if (!(minutes > 0)) continue;
      const cell = localMonday0AndHourFromUtcMs(anchor + d * DAY_MS + h * HOUR_MS, zone);
      local[cell.day][cell.hour] += minutes;
    }
  }
  return local;
}

/** Each cell the sum of that cell over the grids. */
export function sumCellwiseGrids(grids: readonly WeekGrid[]): WeekGrid {
  return Array.from({ length: 7 }, (_, d) => HOURS_OF_DAY.map((h) => grids.reduce((sum, g) => sum + Number(g?.[d]?.[h] ?? 0), 0)));
}

export function minCellwiseGrids(grids: WeekGrid[]): { grid: WeekGrid; maxMinutes: number } {
  const grid = emptyWeekGrid();
  let maxMinutes = 0;
  if (grids.length === 0) return { grid, maxMinutes };
  for (let d = 0; d < 7; d++) {
    for (let h = 0; h < 24; h++) {
      const least = Math.min(...grids.map((g) => Number(g?.[d]?.[h] ?? 0)));
      grid[d][h] = least;
      if (least > maxMinutes) maxMinutes = least;
    }
  }
  return { grid, maxMinutes };
}

const WEEKDAY_ABBREVIATIONS = ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'];

export function formatLocalHeatmapSlotLabel(day: number, hour: number): string {
  const name = WEEKDAY_ABBREVIATIONS[((day % 7) + 7) % 7];
  if (hour === 23) return `${name} 23:00 - ${WEEKDAY_ABBREVIATIONS[(((day + 1) % 7) + 7) % 7]} 00:00`;
  return `${name} ${pad2(hour)}:00-${pad2(hour + 1)}:00`;
}

export function formatWeeklySlotInTimezone(day: number, hour: number, zone: string, now?: Date | number): string {
  const start = utcWeekAnchorMs(now) + day * DAY_MS + hour * HOUR_MS;
  const options: Intl.DateTimeFormatOptions = { weekday: 'short', hour: 'numeric', minute: '2-digit', hour12: true };
  const write = (ms: number) => formatter(resolveDisplayTimeZone(zone), options).format(ms);
  return `${write(start)} - ${write(start + HOUR_MS)}`;
}
