import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { formatWeeklySlotInTimezone } from '../time/zones';
import { PlaySlotPicker } from './PlaySlotPicker';
import type { PlaySlot } from './playSlots';

const NOW = Date.parse('2024-01-03T12:00:00Z');

afterEach(cleanup);

const cell = (container: HTMLElement, day: number, hour: number) =>
  container.querySelector(`[data-day="${day}"][data-hour="${hour}"]`) as HTMLButtonElement;

describe('PlaySlotPicker', () => {
  it('draws seven weekday rows of 24 UTC hours with every sixth hour labelled', () => {
    const { container } = render(<PlaySlotPicker timeZone="UTC" slots={[]} onChange={() => {}} now={NOW} />);
    expect(screen.getByText(/^Click the cells when you usually play/)).toBeTruthy();
    expect(screen.getAllByRole('rowheader').map((h) => h.textContent)).toEqual(['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun']);
    expect(screen.getAllByRole('columnheader').map((h) => h.textContent).filter(Boolean)).toEqual(['0', '6', '12', '18']);
    expect(container.querySelectorAll('[data-day][data-hour]')).toHaveLength(7 * 24);
  });

  it.each([
    ['Europe/Warsaw', 0, 0],
    ['America/New_York', 6, 23],
    ['', 3, 12],
  ])('titles each cell with its hour in the zone %j', (zone, day, hour) => {
    const { container } = render(<PlaySlotPicker timeZone={zone} slots={[]} onChange={() => {}} now={NOW} />);
    expect(cell(container, day, hour).title).toBe(formatWeeklySlotInTimezone(day, hour, zone, NOW));
  });

  it('writes a UTC cell in the user zone', () => {
    // Monday 00:00 UTC is Monday 01:00 in Warsaw in winter.
    const { container } = render(<PlaySlotPicker timeZone="Europe/Warsaw" slots={[]} onChange={() => {}} now={NOW} />);
    expect(cell(container, 0, 0).title).toBe('Mon 1:00 AM - Mon 2:00 AM');
  });

  it('highlights the chosen cells only, and says which are on', () => {
    const slots: PlaySlot[] = [{ dayOfWeek: 2, hourUtc: 20 }];
    const { container } = render(<PlaySlotPicker timeZone="UTC" slots={slots} onChange={() => {}} now={NOW} />);
    expect(cell(container, 2, 20).getAttribute('aria-pressed')).toBe('true');
    expect(cell(container, 2, 21).getAttribute('aria-pressed')).toBe('false');
    expect(cell(container, 2, 20).className).toContain('play-slot-picker__cell--on');
    expect(container.querySelectorAll('.play-slot-picker__cell--on')).toHaveLength(1);
  });

  it('outlines the hovered cell', () => {
    const { container } = render(<PlaySlotPicker timeZone="UTC" slots={[]} onChange={() => {}} now={NOW} />);
    fireEvent.mouseEnter(cell(container, 1, 5));
    expect(cell(container, 1, 5).className).toContain('play-slot-picker__cell--hover');
    fireEvent.mouseLeave(cell(container, 1, 5));
    expect(cell(container, 1, 5).className).not.toContain('play-slot-picker__cell--hover');
  });

  it.each([
    {
      name: 'adds a cell and reports the choice sorted by day then hour',
      slots: [{ dayOfWeek: 4, hourUtc: 1 }, { dayOfWeek: 1, hourUtc: 22 }],
      click: [1, 3],
      reported: [{ dayOfWeek: 1, hourUtc: 3 }, { dayOfWeek: 1, hourUtc: 22 }, { dayOfWeek: 4, hourUtc: 1 }],
    },
    {
      name: 'removes a chosen cell',
      slots: [{ dayOfWeek: 0, hourUtc: 0 }, { dayOfWeek: 6, hourUtc: 23 }],
      click: [6, 23],
      reported: [{ dayOfWeek: 0, hourUtc: 0 }],
    },
    { name: 'removes the last cell', slots: [{ dayOfWeek: 3, hourUtc: 9 }], click: [3, 9], reported: [] },
  ])('$name', ({ slots, click, reported }) => {
    const onChange = vi.fn();
    const { container } = render(<PlaySlotPicker timeZone="UTC" slots={slots} onChange={onChange} now={NOW} />);
    fireEvent.click(cell(container, click[0], click[1]));
    expect(onChange).toHaveBeenCalledTimes(1);
    expect(onChange).toHaveBeenCalledWith(reported);
  });

  describe('by keyboard', () => {
    const tabStops = (container: HTMLElement) =>
      [...container.querySelectorAll<HTMLElement>('[data-day][data-hour]')].filter((c) => c.tabIndex >= 0).map((c) => [Number(c.dataset.day), Number(c.dataset.hour)]);
    const focused = () => {
      const el = document.activeElement as HTMLElement;
      return [Number(el.dataset.day), Number(el.dataset.hour)];
    };

    it('is one Tab stop, at Monday 0:00 to begin with', () => {
      const { container } = render(<PlaySlotPicker timeZone="UTC" slots={[]} onChange={() => {}} now={NOW} />);
      expect(tabStops(container)).toEqual([[0, 0]]);
    });

    it.each([
      { keys: 'ArrowRight ArrowRight ArrowDown', to: [1, 2] },
      { keys: 'ArrowDown ArrowUp ArrowLeft', to: [0, 0] },
      // The edges hold: no wrap into the next day or round the week.
      { keys: 'ArrowLeft ArrowUp', to: [0, 0] },
      { keys: 'End ArrowRight', to: [0, 23] },
      { keys: 'ArrowDown '.repeat(8).trim(), to: [6, 0] },
      { keys: 'ArrowDown ArrowDown End ArrowLeft Home', to: [2, 0] },
      { keys: 'ArrowDown Ctrl+End', to: [6, 23] },
      { keys: 'Ctrl+End Ctrl+Home', to: [0, 0] },
    ])('$keys moves to $to and makes it the Tab stop', ({ keys, to }) => {
      const onChange = vi.fn();
      const { container } = render(<PlaySlotPicker timeZone="UTC" slots={[]} onChange={onChange} now={NOW} />);
      cell(container, 0, 0).focus();
      for (const k of keys.split(' ')) {
        const [ctrl, key] = k.startsWith('Ctrl+') ? [true, k.slice(5)] : [false, k];
        fireEvent.keyDown(document.activeElement as HTMLElement, { key, ctrlKey: ctrl });
      }
      expect(focused()).toEqual(to);
      expect(tabStops(container)).toEqual([to]);
      expect(onChange).not.toHaveBeenCalled();
    });

    it('takes the Tab stop to a clicked cell', () => {
      const { container } = render(<PlaySlotPicker timeZone="UTC" slots={[]} onChange={() => {}} now={NOW} />);
      fireEvent.focus(cell(container, 4, 17));
      expect(tabStops(container)).toEqual([[4, 17]]);
    });
  });
});
