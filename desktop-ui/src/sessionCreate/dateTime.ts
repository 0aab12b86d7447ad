// The date-time picker's rules on wall-clock texts (YYYY-MM-DDTHH:MM in the user's zone): the
// month grid, what a day, hour or minute choice does, and how the value is written.
import { minDatetimeLocalInZone } from '../time/zones';
import { pad2, ymd } from '../time/datePad';


export interface WallClock {
  year: number;
  month: number; // 1..12
  day: number;
  hour: number;
  minute: number;
}

/** The parts of a wall-clock text, or null when it is not one. */
export function parseWallClock(value: string): WallClock | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})/.exec(value ?? '');
  if (!m) return null;
  const [year, month, day, hour, minute] = m.slice(1).map(Number);
  const daysInMonth = new Date(Date.UTC(year, month, 0)).getUTCDate();
  if (year === 0 || month < 1 || month > 12 || day < 1 || day > daysInMonth || hour > 23 || minute > 59) return null;
  return { year, month, day, hour, minute };
}

export function wallClockText(w: WallClock): string {
  return `${ymd(w.year, w.month, w.day)}T${pad2(w.hour)}:${pad2(w.minute)}`;
}

/** Six weeks of dates (YYYY-MM-DD) starting on the Monday on or before the 1st of the month. */
export function monthWeeks(year: number, month: number): string[][] {
  const first = new Date(Date.UTC(year, month - 1, 1));
  const lead = (first.getUTCDay() + 6) % 7;
  const weeks: string[][] = [];
  for (let w = 0; w < 6; w++) {
    const week: string[] = [];
    for (let d = 0; d < 7; d++) {
      const at = new Date(Date.UTC(year, month - 1, 1 - lead + w * 7 + d));
      week.push(ymd(at.getUTCFullYear(), at.getUTCMonth() + 1, at.getUTCDate()));
    }
    weeks.push(week);
  }
  return weeks;
}

export function shiftMonth(year: number, month: number, by: number): { year: number; month: number } {
  const index = year * 12 + (month - 1) + by;
  return { year: Math.floor(index / 12), month: (index % 12) + 1 };
}

/** "January 2024". */
export function monthTitle(year: number, month: number): string {
  return new Intl.DateTimeFormat('en-US', { month: 'long', year: 'numeric', timeZone: 'UTC' }).format(
    new Date(Date.UTC(year, month - 1, 1)),
  );
}

/** A day is disabled when its last minute is still before the minimum. */
export function isDayBeforeMinimum(date: string, min: string | null | undefined): boolean {
  return !!min && `${date}T23:59` < min;
}

/** The month shown first: the value's, else the minimum's, else the current one in the zone. */
export function initialMonth(value: string, min: string | null | undefined, zone: string, now?: number): { year: number; month: number } {
  const w = parseWallClock(value) ?? (min ? parseWallClock(min) : null) ?? parseWallClock(minDatetimeLocalInZone(zone, now));
  return w ? { year: w.year, month: w.month } : { year: 1970, month: 1 };
}

/** What a choice starts from when there is no value: the minimum while it is ahead, else today 18:00. */
function baseFor(value: string, min: string | null | undefined, zone: string, now?: number): WallClock {
  const current = parseWallClock(value);
  if (current) return current;
  const nowText = minDatetimeLocalInZone(zone, now);
  const minClock = min ? parseWallClock(min) : null;
  if (minClock && min! > nowText) return minClock;
  const today = parseWallClock(nowText)!;
  return { ...today, hour: 18, minute: 0 };
}

function atLeastMin(text: string, min: string | null | undefined): string {
  return min && text < min ? min : text;
}

export function chooseDay(value: string, date: string, min: string | null | undefined): string {
  const current = parseWallClock(value);
  const [year, month, day] = date.split('-').map(Number);
  const hour = current ? current.hour : 18;
  const minute = current ? current.minute : 0;
  return atLeastMin(wallClockText({ year, month, day, hour, minute }), min);
}

export function chooseHour(value: string, hour: number, min: string | null | undefined, zone: string, now?: number): string {
  return atLeastMin(wallClockText({ ...baseFor(value, min, zone, now), hour }), min);
}

export function chooseMinute(value: string, minute: number, min: string | null | undefined, zone: string, now?: number): string {
  return atLeastMin(wallClockText({ ...baseFor(value, min, zone, now), minute }), min);
}

/** The minute select's value: the value's minute to the nearest 5 (at most 55). */
export function roundedMinute(minute: number): number {
  return Math.min(55, Math.round(minute / 5) * 5);
}

/** "Fri, Jan 5, 2024, 18:00": the wall clock as it reads, whatever the zone. */
export function formatWallClock(value: string): string | null {
  const w = parseWallClock(value);
  if (!w) return null;
  return new Intl.DateTimeFormat('en-US', {
    weekday: 'short',
    day: 'numeric',
    month: 'short',
    year: 'numeric',
    hour: '2-digit',
    minute: '2-digit',
    hourCycle: 'h23',
    timeZone: 'UTC',
  }).format(new Date(Date.UTC(w.year, w.month - 1, w.day, w.hour, w.minute)));
}
