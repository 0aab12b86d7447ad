import { describe, expect, it } from 'vitest';

import { emptyWeekGrid } from '../time/zones';
import { bestRun, initialRange, nearestDateWithWeekday, scheduledAtFromPlan } from './range';
import { classicForm, ctx, NOW } from './testing';
import { buildClassicRequest } from './validation';

describe('planning the start', () => {
  it.each([
    ['America/Los_Angeles', '2024-01-05', '2024-01-06T02:00:00.000Z'],
    ['Asia/Kolkata', '2024-01-05', '2024-01-05T12:30:00.000Z'],
    ['Pacific/Kiritimati', '2024-01-05', '2024-01-05T04:00:00.000Z'],
  ])('posts Friday 18:00 in %s as the exact instant', (zone, date, iso) => {
    const planDate = nearestDateWithWeekday(4, zone, 'local', NOW);
    expect(planDate).toBe(date);
    const start = scheduledAtFromPlan(planDate, 18, zone, 'local', '2024-01-03T00:00');
    expect(start).toBe(`${date}T18:00`);
    const built = buildClassicRequest(classicForm({ scheduledAt: start }), { ...ctx, zone });
    expect(built).toMatchObject({ request: { scheduledAt: iso } });
  });

  it('reads weekdays in the zone: late Wednesday UTC is already Thursday in Auckland', () => {
    const late = Date.parse('2024-01-03T20:00:00Z');
    expect(nearestDateWithWeekday(2, 'Pacific/Auckland', 'local', late)).toBe('2024-01-10');
    expect(nearestDateWithWeekday(2, 'UTC', 'utc', late)).toBe('2024-01-03');
    expect(nearestDateWithWeekday(0, 'UTC', 'utc', late)).toBe('2024-01-08');
  });

  it('never starts before the page opened', () => {
    expect(scheduledAtFromPlan('2024-01-03', 9, 'Europe/Warsaw', 'local', '2024-01-03T13:07')).toBe('2024-01-03T13:07');
    expect(scheduledAtFromPlan('2024-01-03', 22, 'UTC', 'utc', '2024-01-03T13:07')).toBe('2024-01-03T22:00');
  });

  it('picks the best run, earliest on a tie, and falls back to Friday evening', () => {
    const grid = emptyWeekGrid();
    grid[1][20] = 30;
    grid[1][21] = 30;
    grid[3][10] = 60;
    grid[5][1] = 59;
    expect(bestRun(grid)).toEqual({ day: 1, startH: 20, endH: 21 });
    expect(bestRun(emptyWeekGrid())).toBeNull();
    expect(initialRange({ layers: [], sweetSpot: null }, 'UTC', NOW)).toEqual({ day: 4, startH: 18, endH: 20 });
  });

  it('takes the range from the sweet spot regrouped into the zone', () => {
    const mine = emptyWeekGrid();
    const theirs = emptyWeekGrid();
    mine[2][18] = 60; // only mine: not a shared window
    mine[0][8] = 30;
    theirs[0][8] = 20;
    const spot = emptyWeekGrid();
    spot[6][6] = 99; // stale service cell; recomputed from the layers
    const activity = {
      layers: [
        { userId: 'me', included: true, grid: mine, totalMinutes: 90 },
        { userId: 'f1', included: true, grid: theirs, totalMinutes: 20 },
      ],
      sweetSpot: { grid: spot, maxMinutes: 99 },
    };
    expect(initialRange(activity, 'Europe/Warsaw', NOW)).toEqual({ day: 0, startH: 9, endH: 9 });
  });
});
