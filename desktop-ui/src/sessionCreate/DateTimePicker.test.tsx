import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { translate } from '../i18n/translate';
import { DateTimePicker } from './DateTimePicker';

// Wednesday 3 January 2024, 12:00 UTC.
beforeEach(() => vi.useFakeTimers({ now: new Date('2024-01-03T12:00:00Z'), toFake: ['Date'] }));
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function Harness({ initial = '', min = '2024-01-03T13:00' }: { initial?: string; min?: string }) {
  const [value, setValue] = useState(initial);
  return (
    <div>
      <p data-testid="outside">outside</p>
      <output data-testid="value">{value}</output>
      <DateTimePicker value={value} onChange={setValue} zone="Europe/Warsaw" min={min} label="Start" />
    </div>
  );
}

const value = () => screen.getByTestId('value').textContent;
const day = (date: string) => document.querySelector(`[data-date="${date}"]`) as HTMLButtonElement;

describe('date-time picker', () => {
  it('opens on the minimum month, keeps past days disabled and picks a day at 18:00', () => {
    render(<Harness />);
    const button = screen.getByRole('button', { name: 'Start' });
    expect(button.textContent).toBe(translate('common.select'));
    fireEvent.click(button);
    expect(screen.getByText('January 2024')).toBeTruthy();
    expect(day('2024-01-02').disabled).toBe(true);
    expect(day('2024-01-03').disabled).toBe(false);
    fireEvent.click(day('2024-01-12'));
    expect(value()).toBe('2024-01-12T18:00');
    expect(day('2024-01-12').getAttribute('aria-pressed')).toBe('true');
    expect(button.textContent).toBe('Fri, Jan 12, 2024, 18:00');
  });

  it('moves between months and follows a value in another month', () => {
    render(<Harness initial="2024-01-20T09:40" />);
    fireEvent.click(screen.getByRole('button', { name: 'Start' }));
    fireEvent.click(screen.getByRole('button', { name: translate('common.previousMonthAria') }));
    expect(screen.getByText('December 2023')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: translate('common.nextMonthAria') }));
    fireEvent.click(screen.getByRole('button', { name: translate('common.nextMonthAria') }));
    expect(screen.getByText('February 2024')).toBeTruthy();
    fireEvent.click(day('2024-02-02'));
    expect(value()).toBe('2024-02-02T09:40');
    // The minute select shows the value's minute to the nearest five.
    expect((screen.getByLabelText(`${translate('calendar.time')} (min)`) as HTMLSelectElement).value).toBe('40');
  });

  it('closes on Done and on a click outside', () => {
    render(<Harness initial="2024-01-20T09:40" />);
    const button = screen.getByRole('button', { name: 'Start' });
    fireEvent.click(button);
    fireEvent.click(screen.getByRole('button', { name: translate('common.done') }));
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.click(button);
    fireEvent.pointerDown(day('2024-01-21'));
    expect(screen.getByRole('dialog')).toBeTruthy();
    fireEvent.pointerDown(screen.getByTestId('outside'));
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
