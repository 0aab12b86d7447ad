// The heatmap's numbers, kept apart from the drawing so the rules can be checked directly.
import { minCellwiseGrids, rebucketUtcGridToLocal, sumCellwiseGrids, type WeekGrid } from './zones';

export type ScheduleMaturity = 'estimated' | 'mixed' | 'observed';

export interface ActivityLayer {
  userId: string;
  included: boolean;
  reason?: string | null;
  grid: WeekGrid;
  totalMinutes: number;
  scheduleMaturity?: ScheduleMaturity | null;
}

export interface WeeklyActivity {
  layers: ActivityLayer[];
  sweetSpot: { grid: WeekGrid; maxMinutes: number } | null;
  gameId?: string | null;
  windowDays?: number;
}

export const DASHBOARD_SCALE_MINUTES = 60;
export const SWEET_SPOT_SHARE = 0.35;

export const EMPTY_CELL_COLOR = 'rgba(63, 63, 70, 0.55)';
export const SWEET_SPOT_OUTLINE = 'inset 0 0 0 2px rgba(94, 234, 212, 0.9), 0 0 10px -2px rgba(45, 212, 191, 0.35)';
export const RANGE_OUTLINE = 'inset 0 0 0 3px rgba(56, 189, 248, 0.98)';
export const ANCHOR_OUTLINE = 'inset 0 0 0 3px rgba(251, 191, 36, 0.95)';

export function playedCellColor(s: number): string {
  const alpha = Math.round((0.28 + 0.67 * s) * 1000) / 1000;
  return `rgba(196, 154, 69, ${alpha})`;
}

export interface HeatmapModel {
  included: ActivityLayer[];
  maturity: ScheduleMaturity;
  friendEstimated: boolean;
  sums: WeekGrid;
  sweetSpot: { grid: WeekGrid; maxMinutes: number } | null;
  scale: number;
  hasPlayTime: boolean;
}

export function buildHeatmapModel(
  activity: WeeklyActivity,
  zone: string,
  viewerId: string | null | undefined,
  interactive: boolean,
  now?: Date | number,
): HeatmapModel {
  const included = (activity.layers ?? []).filter((layer) => layer.included);
  const viewer = included.find((layer) => layer.userId === viewerId) ?? included[0];
  const maturity: ScheduleMaturity = viewer?.scheduleMaturity ?? 'observed';
  const friendEstimated = included.some(
    (layer) => layer !== viewer && layer.scheduleMaturity === 'estimated',
  );
  const local = included.map((layer) => rebucketUtcGridToLocal(layer.grid, zone, now));
  const sums = sumCellwiseGrids(local);
  let sweetSpot = activity.sweetSpot ?? null;
  if (sweetSpot && included.length >= 2) sweetSpot = minCellwiseGrids(local);
  const scale = interactive ? Math.max(0, ...sums.flat()) : DASHBOARD_SCALE_MINUTES;
  return {
    included,
    maturity,
    friendEstimated,
    sums,
    sweetSpot,
    scale,
    hasPlayTime: included.some((layer) => layer.totalMinutes > 0),
  };
}

export function cellColor(value: number, scale: number): string {
  if (!(value > 0) || !(scale > 0)) return EMPTY_CELL_COLOR;
  return playedCellColor(Math.min(1, value / scale));
}

export function isSweetSpotCell(model: HeatmapModel, day: number, hour: number): boolean {
  const spot = model.sweetSpot;
  if (model.included.length < 2 || !spot || !(spot.maxMinutes > 0)) return false;
  const minutes = Number(spot.grid?.[day]?.[hour] ?? 0);
  return minutes > 0 && minutes >= SWEET_SPOT_SHARE * spot.maxMinutes;
}
