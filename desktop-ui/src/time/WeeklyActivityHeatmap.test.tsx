import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { cellColor, EMPTY_CELL_COLOR, playedCellColor, type ActivityLayer, type WeeklyActivity } from './heatmapModel';
import { WeeklyActivityHeatmap } from './WeeklyActivityHeatmap';
import { emptyWeekGrid } from './zones';

const NOW = Date.parse('2024-01-03T12:00:00Z');

afterEach(cleanup);

function layer(userId: string, cells: Array<[number, number, number]>, extra: Partial<ActivityLayer> = {}): ActivityLayer {
  const grid = emptyWeekGrid();
  for (const [d, h, m] of cells) grid[d][h] = m;
  return { userId, included: true, grid, totalMinutes: cells.reduce((s, c) => s + c[2], 0), scheduleMaturity: 'observed', ...extra };
}

function cell(container: HTMLElement, day: number, hour: number): HTMLElement {
  return container.querySelector(`td[data-day="${day}"][data-hour="${hour}"]`) as HTMLElement;
}

describe('cell colours', () => {
  it.each([
    [0, 60, EMPTY_CELL_COLOR],
    [30, 60, playedCellColor(0.5)],
    [90, 60, playedCellColor(1)],
    [10, 0, EMPTY_CELL_COLOR],
  ])('%i minutes on a scale of %i', (minutes, scale, colour) => {
    expect(cellColor(minutes, scale)).toBe(colour);
  });

  it('writes the played alpha from 0.28 to 0.95', () => {
    expect(playedCellColor(0)).toBe('rgba(196, 154, 69, 0.28)');
    expect(playedCellColor(1)).toBe('rgba(196, 154, 69, 0.95)');
  });
});

describe('WeeklyActivityHeatmap', () => {
  const spot = () => {
    const grid = emptyWeekGrid();
    grid[2][10] = 40;
    return { grid, maxMinutes: 40 };
  };

  it('marks the sweet spot only when two layers are included', () => {
    const activity = (friendIncluded: boolean): WeeklyActivity => ({
      layers: [layer('me', [[2, 10, 45]]), layer('friend', [[2, 10, 40]], { included: friendIncluded })],
      sweetSpot: spot(),
      windowDays: 28,
    });
    const two = render(<WeeklyActivityHeatmap activity={activity(true)} timeZone="UTC" viewerId="me" now={NOW} />);
    expect(cell(two.container, 2, 10).style.boxShadow).toContain('rgba(94, 234, 212, 0.9)');
    // Summed over both included layers: 85 minutes saturates the dashboard scale.
    expect(cell(two.container, 2, 10).style.background).toBe('rgba(196, 154, 69, 0.95)');
    two.unmount();

    const one = render(<WeeklyActivityHeatmap activity={activity(false)} timeZone="UTC" viewerId="me" now={NOW} />);
    expect(cell(one.container, 2, 10).style.boxShadow).toBe('');
    // The friend who does not share is not summed: 45 of 60 minutes.
    expect(cell(one.container, 2, 10).style.background).toBe(playedCellColor(0.75));
  });

  it('recomputes the sweet spot in the shown zone and drops weak overlaps', () => {
    const activity: WeeklyActivity = {
      layers: [layer('me', [[0, 9, 60], [0, 12, 60]]), layer('friend', [[0, 9, 60], [0, 12, 10]])],
      sweetSpot: spot(),
      windowDays: 28,
    };
    const { container } = render(<WeeklyActivityHeatmap activity={activity} timeZone="Europe/Warsaw" viewerId="me" now={NOW} />);
    expect(cell(container, 0, 10).style.boxShadow).toContain('rgba(94, 234, 212, 0.9)');
    expect(cell(container, 0, 13).style.boxShadow).toBe(''); // 10 < 0.35 × 60
    expect(cell(container, 2, 10).style.boxShadow).toBe(''); // the service's cell, in UTC
  });

  it.each([
    [21, true], // exactly 0.35 of the 60-minute maximum
    [20, false],
  ])('with a maximum overlap of 60 minutes, a cell of %i overlapping minutes is a sweet spot: %s', (minutes, marked) => {
    const activity: WeeklyActivity = {
      layers: [layer('me', [[0, 9, 60], [0, 12, minutes]]), layer('friend', [[0, 9, 60], [0, 12, minutes]])],
      sweetSpot: spot(),
      windowDays: 28,
    };
    const { container } = render(<WeeklyActivityHeatmap activity={activity} timeZone="UTC" viewerId="me" now={NOW} />);
    expect(cell(container, 0, 9).style.boxShadow).toContain('rgba(94, 234, 212, 0.9)');
    expect(cell(container, 0, 12).style.boxShadow.includes('rgba(94, 234, 212, 0.9)')).toBe(marked);
  });

  it('writes the observed summary with the zone and the dashboard scale', () => {
    render(
      <WeeklyActivityHeatmap activity={{ layers: [layer('me', [[1, 1, 5]])], sweetSpot: null, windowDays: 28 }} timeZone=" Europe/Warsaw " viewerId="me" />,
    );
    expect(screen.getByText('Play time: last 28 days Times shown in your timezone (Europe/Warsaw). Stored in UTC.')).toBeTruthy();
    expect(screen.getByText('Dashboard scale: brighter color means more minutes in that hour (up to 60 minutes).')).toBeTruthy();
    expect(screen.queryByText(/Start playing through Quillmar/)).toBeNull();
  });

  it('plans on its own scale, outlines range and anchor, and reports clicks', () => {
    const onCellClick = vi.fn();
    const activity: WeeklyActivity = {
      layers: [layer('me', [[3, 18, 20], [3, 19, 10]], { scheduleMaturity: 'estimated' }), layer('friend', [], { scheduleMaturity: 'estimated' })],
      sweetSpot: null,
      gameId: 'g1',
    };
    const { container } = render(
      <WeeklyActivityHeatmap
        activity={activity}
        timeZone="UTC"
        viewerId="me"
        now={NOW}
        interaction={{ range: { day: 3, startH: 18, endH: 19 }, pendingAnchor: { day: 5, hour: 2 }, onCellClick }}
      />,
    );
    expect(cell(container, 3, 18).style.background).toBe(playedCellColor(1));
    expect(cell(container, 3, 19).style.background).toBe(playedCellColor(0.5));
    expect(cell(container, 3, 19).style.boxShadow).toContain('rgba(56, 189, 248, 0.98)');
    expect(cell(container, 5, 2).style.boxShadow).toContain('rgba(251, 191, 36, 0.95)');
    fireEvent.click(cell(container, 6, 23));
    expect(onCellClick).toHaveBeenCalledWith(6, 23);
    expect(cell(container, 6, 23).title).toBe('Sun 23:00 - Mon 00:00');
    for (const text of [
      'Your usual play hours from setup. Quillmar refines this grid as you launch games.',
      "Your friend's hours are estimated from their setup until they play through Quillmar.",
      'Usual hours from setup · updating as you play Click two cells in the same row to set a range. Times shown in your timezone (UTC). Stored in UTC.',
      'Game filter active',
      'Planning scale: the brightest color corresponds to the maximum minute sum in this heatmap.',
    ]) {
      expect(screen.getByText(text)).toBeTruthy();
    }
  });

  it('shows the start note when nobody has play time, and still draws the grid', () => {
    const { container } = render(
      <WeeklyActivityHeatmap
        activity={{ layers: [layer('me', [], { scheduleMaturity: 'mixed' })], sweetSpot: null }}
        timeZone="UTC"
        viewerId="me"
        hideEstimatedBanner
      />,
    );
    expect(screen.getByText(/Start playing through Quillmar to build a weekly pattern/)).toBeTruthy();
    expect(screen.getByText(/^Based on your play time and preferences Times shown/)).toBeTruthy();
    expect(container.querySelectorAll('td')).toHaveLength(7 * 24);
  });
});
