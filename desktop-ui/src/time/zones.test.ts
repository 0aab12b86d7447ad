import { afterEach, describe, expect, it, vi } from 'vitest';

import {
  datetimeLocalToUtcIso,
  dayOffsetFromTodayInZone,
  formatLocalHeatmapSlotLabel,
  formatWeeklySlotInTimezone,
  formatUserDate,
  formatUserDateTime,
  formatUserTime,
  localCalendarPartsFromUtcMs,
  localMonday0AndHourFromUtcMs,
  minCellwiseGrids,
  minDatetimeLocalInZone,
  rebucketUtcGridToLocal,
  resolveDisplayTimeZone,
  sumCellwiseGrids,
  utcMsFromLocalPlanYmdHour,
  emptyWeekGrid,
} from './zones';

const utc = (iso: string) => Date.parse(iso);
// A Wednesday; its week's Monday 00:00 UTC is 2024-01-01.
const NOW = utc('2024-01-03T12:00:00Z');

afterEach(() => vi.restoreAllMocks());

describe('resolveDisplayTimeZone', () => {
  it('uses the trimmed profile zone, else the system zone', () => {
    const system = Intl.DateTimeFormat().resolvedOptions().timeZone;
    expect(resolveDisplayTimeZone('  Europe/Warsaw ')).toBe('Europe/Warsaw');
    expect(resolveDisplayTimeZone('  ')).toBe(system);
    expect(resolveDisplayTimeZone(null)).toBe(system);
  });

  it('gives the system zone for a profile zone the platform does not know', () => {
    const system = Intl.DateTimeFormat().resolvedOptions().timeZone;
    expect(resolveDisplayTimeZone(' Mars/Olympus ')).toBe(system);
  });

  it('gives UTC when the system zone cannot be read', () => {
    vi.spyOn(Intl, 'DateTimeFormat').mockImplementation(() => {
      throw new Error('no zone');
    });
    expect(resolveDisplayTimeZone(null)).toBe('UTC');
  });
});

describe('wall clock to UTC', () => {
  it.each([
    ['2024-03-01', 0, 0, 'America/New_York', '2024-03-01T05:00:00.000Z'],
    ['2024-01-31', 23, 0, 'Europe/Warsaw', '2024-01-31T22:00:00.000Z'],
    ['2024-04-01', 0, 30, 'America/Chicago', '2024-04-01T05:30:00.000Z'],
    ['2024-01-01', 0, 0, 'UTC', '2024-01-01T00:00:00.000Z'],
    ['2024-01-01', 0, 15, 'Asia/Kolkata', '2023-12-31T18:45:00.000Z'],
    ['2024-12-31', 23, 59, 'Asia/Kathmandu', '2024-12-31T18:14:00.000Z'],
    ['2024-07-01', 0, 0, 'Pacific/Auckland', '2024-06-30T12:00:00.000Z'],
    ['0024-03-01', 6, 0, 'UTC', '0024-03-01T06:00:00.000Z'], // a two-digit year is not 1924
  ])('%s %i:%i in %s is %s', (ymd, hour, minute, zone, expected) => {
    expect(new Date(utcMsFromLocalPlanYmdHour(ymd, hour, zone, minute)).toISOString()).toBe(expected);
  });

  it('round-trips every existing wall-clock hour across DST changes and year ends', () => {
    const zones = ['Europe/Warsaw', 'America/New_York', 'Australia/Adelaide', 'Asia/Kolkata', 'America/St_Johns'];
    for (const zone of zones) {
      // Walk real instants a half hour apart around the clock changes and a year end; each wall
      // clock must map back.
      const windows = ['2024-03-09', '2024-03-30', '2024-04-06', '2024-10-26', '2024-12-31'].map((day) => utc(`${day}T00:00:00Z`));
      const instants = windows.flatMap((from) => Array.from({ length: 4 * 48 }, (_, i) => from - 86_400_000 + i * 1_800_000));
      for (const ms of instants) {
        const p = localCalendarPartsFromUtcMs(ms, zone);
        const ymd = `${p.year}-${String(p.month).padStart(2, '0')}-${String(p.day).padStart(2, '0')}`;
        const back = utcMsFromLocalPlanYmdHour(ymd, p.hour, zone, p.minute);
        expect(localCalendarPartsFromUtcMs(back, zone), `${zone} ${ymd} ${p.hour}:${p.minute}`).toEqual(p);
      }
    }
  });

  it('ends on a time in a spring-forward gap and moves it forward', () => {
    // Warsaw skips 02:00-03:00 on 31 March 2024.
    const ms = utcMsFromLocalPlanYmdHour('2024-03-31', 2, 'Europe/Warsaw', 30);
    expect(new Date(ms).toISOString()).toBe('2024-03-31T01:30:00.000Z');
    expect(localCalendarPartsFromUtcMs(ms, 'Europe/Warsaw')).toMatchObject({ hour: 3, minute: 30 });
  });

  it('gives the earlier instant for a time that exists twice', () => {
    const ms = utcMsFromLocalPlanYmdHour('2024-10-27', 2, 'Europe/Warsaw', 30);
    expect(new Date(ms).toISOString()).toBe('2024-10-27T00:30:00.000Z');
  });

  it('reads an unparsable date as 1 January 1970', () => {
    for (const bad of ['', 'soon', '2024-00-05', '2024-01']) {
      expect(utcMsFromLocalPlanYmdHour(bad, 7, 'Europe/Warsaw', 5)).toBe(Date.UTC(1970, 0, 1, 7, 5));
    }
  });

  it('keeps working for a zone name the platform does not know', () => {
    expect(() => utcMsFromLocalPlanYmdHour('2024-01-01', 8, 'Mars/Olympus')).not.toThrow();
    expect(localCalendarPartsFromUtcMs(NOW, 'Mars/Olympus').year).toBe(2024);
  });
});

describe('datetimeLocalToUtcIso', () => {
  it('posts a Friday 18:00 in the zone as the exact instant', () => {
    expect(datetimeLocalToUtcIso('2024-01-05T18:00', 'Europe/Warsaw')).toBe('2024-01-05T17:00:00.000Z');
    expect(datetimeLocalToUtcIso('2024-07-05T18:00', 'America/Los_Angeles')).toBe('2024-07-06T01:00:00.000Z');
  });

  it.each(['2024-01-05T18:0', '0000-01-05T18:00', '2024-00-05T18:00', '2024-01-05Txx:00', '2024-01-05T18:mm'])(
    'rejects %j',
    (value) => {
      expect(() => datetimeLocalToUtcIso(value, 'UTC')).toThrow('Invalid datetime-local value');
    },
  );
});

describe('local calendar parts', () => {
  it('reads the wall clock with a 24-hour clock, midnight as 0', () => {
    expect(localCalendarPartsFromUtcMs(utc('2024-01-01T23:00:00Z'), 'Europe/Warsaw')).toEqual({
      year: 2024, month: 1, day: 2, hour: 0, minute: 0,
    });
  });

  it('gives the defaults for an invalid instant', () => {
    expect(localCalendarPartsFromUtcMs(NaN, 'UTC')).toEqual({ year: 1970, month: 1, day: 1, hour: 0, minute: 0 });
  });

  it.each([
    ['2024-01-07T23:30:00Z', 'UTC', 6, 23],
    ['2024-01-07T23:30:00Z', 'Europe/Warsaw', 0, 0],
    ['2024-01-01T00:30:00Z', 'America/New_York', 6, 19],
    ['2024-01-07T18:30:00Z', 'Asia/Kolkata', 0, 0], // Sunday 18:30 UTC is Monday 00:00,
  ])('%s in %s is day %i hour %i', (iso, zone, day, hour) => {
    expect(localMonday0AndHourFromUtcMs(utc(iso), zone)).toEqual({ day, hour });
  });

  it('writes now as the earliest datetime-local value', () => {
    expect(minDatetimeLocalInZone('Asia/Kolkata', utc('2024-01-03T20:45:10Z'))).toBe('2024-01-04T02:15');
  });

  it.each([
    ['23:30 tomorrow', '2024-01-04T22:30:00Z', 1],
    ['00:10 today', '2024-01-02T23:10:00Z', 0],
    ['yesterday', '2024-01-02T12:00:00Z', -1],
  ])('counts %s in Warsaw', (_label, iso, days) => {
    expect(dayOffsetFromTodayInZone(utc(iso), 'Europe/Warsaw', NOW)).toBe(days);
  });
});

describe('user formats', () => {
  it('writes dates and times with a 24-hour clock in the zone', () => {
    const at = '2024-01-03T17:05:00Z';
    expect(formatUserDate(at, 'Europe/Warsaw')).toBe('Wed, Jan 3');
    expect(formatUserTime(at, 'Europe/Warsaw')).toBe('18:05');
    expect(formatUserDateTime(utc(at), 'Europe/Warsaw')).toBe('Jan 3, 2024, 18:05');
    expect(formatUserTime(utc('2024-01-03T23:00:00Z'), 'Europe/Warsaw')).toBe('00:00');
  });

  it('gives the invalid-date text instead of throwing', () => {
    expect(formatUserDateTime('not a date', 'UTC')).toBe('Invalid Date');
    expect(formatUserTime(NaN, 'Not/AZone')).toBe('Invalid Date');
    expect(formatUserTime('2024-01-03T17:05:00Z', 'Not/AZone')).toMatch(/^\d\d:\d\d$/);
  });
});

describe('week regrouping', () => {
  const single = (d: number, h: number, minutes: number) => {
    const grid = emptyWeekGrid();
    grid[d][h] = minutes;
    return grid;
  };

  it.each([
    ['UTC', 2, 10, 2, 10],
    ['Europe/Warsaw', 0, 9, 0, 10],
    ['Asia/Kolkata', 0, 9, 0, 14],
    ['Africa/Cairo', 6, 23, 0, 1], // Sunday 23:00 UTC two hours ahead wraps to Monday 01:00
    ['America/New_York', 0, 2, 6, 21], // Monday 02:00 UTC wraps back to Sunday
  ])('in %s moves UTC %i/%i to local %i/%i', (zone, d, h, ld, lh) => {
    const local = rebucketUtcGridToLocal(single(d, h, 40), zone, NOW);
    expect(local[ld][lh]).toBe(40);
    expect(local.flat().reduce((a, b) => a + b, 0)).toBe(40);
  });

  it('takes the cellwise minimum and its largest value', () => {
    const a = single(1, 5, 30);
    a[2][2] = 90;
    const b = single(1, 5, 50);
    b[2][2] = 10;
    const { grid, maxMinutes } = minCellwiseGrids([a, b]);
    expect([grid[1][5], grid[2][2], maxMinutes]).toEqual([30, 10, 30]);
    expect(minCellwiseGrids([]).maxMinutes).toBe(0);
  });

  it('sums cellwise into a whole week; a cell or day the service left out counts 0', () => {
    const a = single(1, 5, 30);
    a[2][2] = 90;
    const b = single(1, 5, 50);
    const short = [[5]] as unknown as ReturnType<typeof single>;
    const sums = sumCellwiseGrids([a, b, short]);
    expect([sums.length, sums[6].length, sums[0][0], sums[1][5], sums[2][2]]).toEqual([7, 24, 5, 80, 90]);
    expect(sumCellwiseGrids([]).flat().every((v) => v === 0)).toBe(true);
  });
});

describe('formatLocalHeatmapSlotLabel', () => {
  it.each([
    [0, 9, 'Mon 09:00-10:00'],
    [6, 23, 'Sun 23:00 - Mon 00:00'],
    [2, 23, 'Wed 23:00 - Thu 00:00'],
  ])('(%i, %i) is %s', (day, hour, label) => {
    expect(formatLocalHeatmapSlotLabel(day, hour)).toBe(label);
  });
});

describe('formatWeeklySlotInTimezone', () => {
  // The UTC cell of this week, written in the zone on a 12-hour clock.
  it.each([
    [4, 18, 'Europe/Warsaw', 'Fri 7:00 PM - Fri 8:00 PM'],
    [6, 23, 'UTC', 'Sun 11:00 PM - Mon 12:00 AM'],
    [0, 0, 'Asia/Kolkata', 'Mon 5:30 AM - Mon 6:30 AM'],
    [0, 1, 'America/New_York', 'Sun 8:00 PM - Sun 9:00 PM'],
  ])('(%i, %i) in %s is %s', (day, hour, zone, label) => {
    expect(formatWeeklySlotInTimezone(day, hour, zone, NOW).replace(/[\u202f\u00a0]/g, ' ')).toBe(label);
  });
});
