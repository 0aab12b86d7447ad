import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';

import type { PlatformStatus } from '../platformMutations';

// The readings of the platform statuses, one per render.
let reading: PlatformStatus[] | undefined;
vi.mock('../queries', () => ({ usePlatformStatuses: () => ({ data: reading }) }));
vi.mock('../../oauth/PlatformStoreConnectPanel', () => ({
  PlatformStoreConnectPanel: ({ platform }: { platform: string }) => <p>panel {platform}</p>,
}));

const { AddGameModal } = await import('./AddGameModal');

afterEach(() => {
  cleanup();
  reading = undefined;
});

const steam = (linked: boolean): PlatformStatus[] => [
  { platform: 'steam', linked },
  { platform: 'epic', linked: false },
];

it.each<[string, boolean, PlatformStatus[][]]>([
  ['nothing linked, then Steam', true, [steam(false), steam(false), steam(true)]],
  ['Steam linked from the start', false, [steam(true), steam(true)]],
  ['only another platform linked later', false, [steam(false), [{ platform: 'gog', linked: true }]]],
])('%s: closes itself: %s', (_name, closes, readings) => {
  const onClose = vi.fn();
  const ui = (r: PlatformStatus[]) => {
    reading = r;
    return (
      <QueryClientProvider client={new QueryClient()}>
        <AddGameModal open onClose={onClose} />
      </QueryClientProvider>
    );
  };
  const { rerender } = render(ui(readings[0]));
  expect(screen.getByRole('tab', { name: 'Steam' })).toBeTruthy();
  expect(screen.queryByRole('tab', { name: 'Manual' })).toBeNull();
  for (const r of readings.slice(1)) rerender(ui(r));
  expect(onClose).toHaveBeenCalledTimes(closes ? 1 : 0);
});
