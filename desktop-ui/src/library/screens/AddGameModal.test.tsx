import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, expect, it, vi } from 'vitest';

import { markAuthSessionReady } from '../../api';
import { qk } from '../../query/keys';
import { installFakeApi, json } from '../../testing/fakeApi';
import type { PlatformStatus } from '../platformMutations';

vi.mock('../../oauth/PlatformStoreConnectPanel', () => ({
  PlatformStoreConnectPanel: ({ platform }: { platform: string }) => <p>panel {platform}</p>,
}));

const { AddGameModal, PLATFORM_STATUS_POLL_MS } = await import('./AddGameModal');

beforeAll(markAuthSessionReady);
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const steam = (linked: boolean): PlatformStatus[] => [
  { platform: 'steam', linked },
  { platform: 'epic', linked: false },
];

// The service's readings of the platform statuses, one per poll of the open dialog.
it.each<[string, boolean, PlatformStatus[][]]>([
  ['nothing linked, then Steam', true, [steam(false), steam(false), steam(true)]],
  ['Steam linked from the start', false, [steam(true), steam(true)]],
  ['only another platform linked later', false, [steam(false), [{ platform: 'gog', linked: true }]]],
])('%s: closes itself: %s', async (_name, closes, readings) => {
  vi.useFakeTimers();
  const service = installFakeApi();
  service.on('GET /platforms/status', ...readings.map((r) => () => json(200, r)));
  const onClose = vi.fn();
  // Without sharing, a reading equal to the one before still reaches the dialog as a value of its own.
  const client = new QueryClient({ defaultOptions: { queries: { structuralSharing: false } } });
  render(
    <QueryClientProvider client={client}>
      <AddGameModal open onClose={onClose} />
    </QueryClientProvider>,
  );
  expect(screen.getByRole('tab', { name: 'Steam' })).toBeTruthy();
  expect(screen.queryByRole('tab', { name: 'Manual' })).toBeNull();
  // Each reading lands in the cache and then reaches the dialog on the query's next notification.
  for (let n = 1; n <= readings.length; n++) {
    if (n > 1) await act(() => vi.advanceTimersByTimeAsync(PLATFORM_STATUS_POLL_MS));
    await vi.waitUntil(() => client.getQueryState(qk.platforms.status)?.dataUpdateCount === n);
    await act(() => vi.advanceTimersByTimeAsync(0));
  }
  expect(service.count('GET /platforms/status')).toBe(readings.length);
  expect(onClose).toHaveBeenCalledTimes(closes ? 1 : 0);
});
