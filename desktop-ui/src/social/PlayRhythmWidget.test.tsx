import { act, fireEvent, screen } from '@testing-library/react';
import type { ReactElement } from 'react';
import { beforeEach, describe, expect, it } from 'vitest';

import { flush, json } from '../testing/fakeApi';
import { translate } from '../i18n/translate';
import { emptyWeekGrid } from '../time/zones';
import { PlayRhythmWidget } from './PlayRhythmWidget';
import { createTestQueryClient, fakeApiForEachTest, renderWithQueryClient } from './testing';

const fake = fakeApiForEachTest({ realTimers: true });
let client = createTestQueryClient();
const render = (ui: ReactElement) => renderWithQueryClient(ui, client);
beforeEach(() => {
  client = createTestQueryClient();
});

const layer = (totalMinutes: number, scheduleMaturity?: string) => ({
  layers: [{ userId: 'me', included: true, grid: emptyWeekGrid(), totalMinutes, scheduleMaturity }],
  sweetSpot: null,
});

async function settle() {
  await act(async () => {
    // The query cache hands results over on a zero-delay timer.
    for (let i = 0; i < 4; i++) {
      await flush(10);
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
  });
}

describe('PlayRhythmWidget', () => {
  it.each([
    ['observed', translate('dashboard.rhythm.chipInSync'), 3],
    ['mixed', translate('dashboard.rhythm.chipUpdating'), 2],
    [undefined, translate('dashboard.rhythm.chipTakingShape'), 1],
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
    expect(empty.container.querySelector('.rhythm-card')).toBeNull();
    empty.unmount();

    client = createTestQueryClient();
    fake.on('GET /telemetry/weekly-activity', () => json(200, layer(10, 'observed')));
    render(<PlayRhythmWidget viewer={{ id: 'me' }} compact />);
    await settle();
    expect(document.querySelector('table')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: new RegExp(translate('dashboard.rhythm.title')) }));
    expect(document.querySelector('table')).not.toBeNull();
    fireEvent.click(screen.getByText(translate('dashboard.rhythm.collapse')));
    expect(document.querySelector('table')).toBeNull();
  });
});
