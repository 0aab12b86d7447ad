import { describe, expect, it } from 'vitest';

import {
  chooseDay,
  chooseHour,
  chooseMinute,
  formatWallClock,
  initialMonth,
  isDayBeforeMinimum,
  monthTitle,
  monthWeeks,
  parseWallClock,
  roundedMinute,
  shiftMonth,
} from './dateTime';

// Wednesday 3 January 2024, 12:00 UTC: 13:00 in Warsaw.
const NOW = Date.parse('2024-01-03T12:00:00Z');
const ZONE = 'Europe/Warsaw';

describe('calendar', () => {
  it('shows six weeks from the Monday on or before the first', () => {
    const weeks = monthWeeks(2024, 2);
    expect(weeks).toHaveLength(6);
    expect(weeks[0][0]).toBe('2024-01-29');
    expect(weeks[0][3]).toBe('2024-02-01');
    expect(weeks[5][6]).toBe('2024-03-10');
    // A month that starts on a Monday starts the grid itself.
    expect(monthWeeks(2024, 1)[0][0]).toBe('2024-01-01');
  });

  it('moves across years and names the month in English', () => {
    expect(shiftMonth(2024, 1, -1)).toEqual({ year: 2023, month: 12 });
    expect(shiftMonth(2023, 12, 1)).toEqual({ year: 2024, month: 1 });
    expect(monthTitle(2024, 1)).toBe('January 2024');
  });

  it('disables a day only when all of it lies before the minimum', () => {
    expect(isDayBeforeMinimum('2024-01-02', '2024-01-03T13:00')).toBe(true);
    expect(isDayBeforeMinimum('2024-01-03', '2024-01-03T13:00')).toBe(false);
    expect(isDayBeforeMinimum('2020-01-01', null)).toBe(false);
  });

  it.each([
    ['the value', '2024-05-20T10:00', '2024-01-03T13:00', { year: 2024, month: 5 }],
    ['the minimum', '', '2024-03-01T00:00', { year: 2024, month: 3 }],
    ['the current month in the zone', '', null, { year: 2024, month: 1 }],
  ])('opens on %s', (_label, value, min, month) => {
    expect(initialMonth(value, min, ZONE, NOW)).toEqual(month);
  });
});

describe('choosing', () => {
  const MIN = '2024-01-03T13:00';

  it.each([
    ['a day keeps the time', () => chooseDay('2024-01-05T20:35', '2024-01-09', MIN), '2024-01-09T20:35'],
    ['a day with no value takes 18:00', () => chooseDay('', '2024-01-09', MIN), '2024-01-09T18:00'],
    ['today before the minimum becomes the minimum', () => chooseDay('2024-01-05T09:00', '2024-01-03', MIN), MIN],
    ['an hour keeps the date', () => chooseHour('2024-01-05T20:35', 7, MIN, ZONE, NOW), '2024-01-05T07:35'],
    ['a minute keeps the date', () => chooseMinute('2024-01-05T20:35', 5, MIN, ZONE, NOW), '2024-01-05T20:05'],
    ['an hour with no value starts from a minimum ahead', () => chooseHour('', 21, '2024-02-01T08:15', ZONE, NOW), '2024-02-01T21:15'],
    ['an hour with no value and a past minimum starts today at 18:00', () => chooseHour('', 20, '2024-01-01T08:00', ZONE, NOW), '2024-01-03T20:00'],
    ['a minute with no value starts today at 18:00', () => chooseMinute('', 30, null, ZONE, NOW), '2024-01-03T18:30'],
    ['an hour earlier than the minimum becomes the minimum', () => chooseHour('2024-01-03T18:00', 9, MIN, ZONE, NOW), MIN],
  ])('%s', (_label, run, expected) => {
    expect(run()).toBe(expected);
  });

  it.each([
    [0, 0],
    [2, 0],
    [3, 5],
    [37, 35],
    [38, 40],
    [58, 55],
  ])('shows minute %i as %i', (minute, shown) => {
    expect(roundedMinute(minute)).toBe(shown);
  });
});

describe('wall-clock texts', () => {
  it('writes weekday, date, year and the 24-hour time as the clock reads', () => {
    expect(formatWallClock('2024-01-05T18:00')).toBe('Fri, Jan 5, 2024, 18:00');
    expect(formatWallClock('2024-01-06T00:05')).toBe('Sat, Jan 6, 2024, 00:05');
    expect(formatWallClock('')).toBeNull();
  });

  it.each(['2024-13-01T10:00', '2024-02-30T10:00', '2024-01-01T24:00', '2024-01-01T10:60', '0000-01-01T10:00', 'soon'])(
    'refuses %s',
    (text) => {
      expect(parseWallClock(text)).toBeNull();
    },
  );
});
