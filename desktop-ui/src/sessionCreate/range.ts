// The planning range: the initial range from the group's heatmap, the nearest date with its
// weekday, and the start text for a plan date and hour.
import {
  localCalendarPartsFromUtcMs,
  localMonday0AndHourFromUtcMs,
  DAY_MS,
  minCellwiseGrids,
  rebucketUtcGridToLocal,
  sumCellwiseGrids,
  utcMsFromLocalPlanYmdHour,
  type WeekGrid,
} from '../time/zones';
import type { WeeklyActivity } from '../time/heatmapModel';
import { pad2, ymd } from '../time/datePad';

export interface PlanRange {
  day: number;
  startH: number;
  endH: number;
}

export type GridScale = 'utc' | 'local';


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
  return (spot && bestRun(spot)) || bestRun(sumCellwiseGrids(included)) || FALLBACK_RANGE;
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
