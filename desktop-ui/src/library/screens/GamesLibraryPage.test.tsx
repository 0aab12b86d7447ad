import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';

import { entry } from '../testFixtures';

const requests: { offset: number; limit: number }[] = [];
let libraryTotal = 0;
vi.mock('../shellDeps', async (importOriginal) => {
  const real = await importOriginal<typeof import('../shellDeps')>();
  return {
    ...real,
    fetchLibraryPage: async (q: { offset: number; limit: number }) => {
      requests.push({ offset: q.offset, limit: q.limit });
      const n = Math.max(0, Math.min(q.limit, libraryTotal - q.offset));
      const items = Array.from({ length: n }, (_, i) => entry({ userGameId: `u${q.offset + i}`, title: `Game ${q.offset + i}` }));
      return { items, offset: q.offset, total: libraryTotal };
    },
    setLibraryCache: async () => {},
  };
});

const { GamesLibraryPage } = await import('./GamesLibraryPage');

afterEach(() => {
  cleanup();
  requests.length = 0;
});

it.each([
  [48, false],
  [49, true],
])('a library of %i entries: first page of 48, more to load: %s', async (total, more) => {
  libraryTotal = total;
  render(
    <QueryClientProvider client={new QueryClient()}>
      <GamesLibraryPage />
    </QueryClientProvider>,
  );
  expect(await screen.findByText(`${total} games`)).toBeTruthy();
  expect(requests).toEqual([{ offset: 0, limit: 48 }]);
  expect(screen.getAllByRole('button', { name: /^Game \d+$/ })).toHaveLength(48);
  expect(screen.queryByText('Scroll down to load more') !== null).toBe(more);
});
