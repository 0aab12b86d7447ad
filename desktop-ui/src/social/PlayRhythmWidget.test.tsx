import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { markAuthSessionReady, resetAuthSessionGateForTest } from '../api';
import { flush, installFakeApi, json, type FakeApi } from '../api/testing/fakes';
import { emptyWeekGrid } from '../time/zones';
import { PlayRhythmWidget } from './PlayRhythmWidget';
import { clearQueriesForTest } from './queryLite';

let fake: FakeApi;
beforeEach(() => {
  clearQueriesForTest();
  resetAuthSessionGateForTest();
  markAuthSessionReady();
  fake = installFakeApi();
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const layer = (totalMinutes: number, scheduleMaturity?: string) => ({
  layers: [{ userId: 'me', included: true, grid: emptyWeekGrid(), totalMinutes, scheduleMaturity }],
  sweetSpot: null,
});

async function settle() {
  await act(async () => {
    await flush(40);
  });
}

describe('PlayRhythmWidget', () => {
  it.each([
    ['observed', 'In sync', 3],
    ['mixed', 'Updating', 2],
    [undefined, 'Taking shape', 1],
  ])('shows %s as %j and reports the view once', async (maturity, chip, pageNumber) => {
    fake.on('GET /telemetry/weekly-activity', () => json(200, layer(30, maturity)));
    fake.on('POST /telemetry/product-events', () => json(500, {}));
    const { rerender } = render(<PlayRhythmWidget viewer={{ id: 'me' }} />);
    await settle();
    expect(screen.getByText(chip)).toBeTruthy();
    rerender(<PlayRhythmWidget viewer={{ id: 'me' }} />);
    await settle();
    const events = fake.seen.filter((r) => r.url.pathname === '/telemetry/product-events');
    expect(events).toHaveLength(1);
    expect(events[0].body).toMatchObject({ name: 'rhythm_widget_view', screen: 'dashboard_rhythm', pageNumber });
  });

  it('shows nothing without minutes, and starts collapsed on compact shells', async () => {
    fake.on('GET /telemetry/weekly-activity', () => json(200, layer(0, 'observed')));
    const empty = render(<PlayRhythmWidget viewer={{ id: 'me' }} />);
    await settle();
    expect(empty.container.innerHTML).toBe('');
    empty.unmount();

    clearQueriesForTest();
    fake.on('GET /telemetry/weekly-activity', () => json(200, layer(10, 'observed')));
    render(<PlayRhythmWidget viewer={{ id: 'me' }} compact />);
    await settle();
    expect(document.querySelector('table')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: /Your play rhythm/ }));
    expect(document.querySelector('table')).not.toBeNull();
    fireEvent.click(screen.getByText('Collapse'));
    expect(document.querySelector('table')).toBeNull();
  });
});
