import { QueryClient } from '@tanstack/react-query';
import { expect, it, vi } from 'vitest';

import { entry } from './testFixtures';
import type { LibraryEntry } from './types';

const offline = { rows: [] as LibraryEntry[], written: [] as LibraryEntry[][] };
vi.mock('./shellDeps', async (importOriginal) => {
  const real = await importOriginal<typeof import('./shellDeps')>();
  return {
    ...real,
    getLibraryCache: async () => offline.rows,
    setLibraryCache: async (list: LibraryEntry[]) => void offline.written.push(list),
  };
});

const { patchLibraryEntryLastLaunched, patchLibraryEntryLastPlayedEnded } = await import('./lastPlayed');

it('patches the whole library, every loaded list page and the offline copy', async () => {
  const client = new QueryClient();
  const a = entry({ userGameId: 'a' });
  const b = entry({ userGameId: 'b' });
  client.setQueryData(['games'], [a, b]);
  client.setQueryData(['games', 'library', '', 'title', 'asc', false], { pages: [{ items: [a], offset: 0, total: 2 }, { items: [b], offset: 1, total: 2 }], pageParams: [0, 1] });
  offline.rows = [a, b];
  const at = '2026-03-01T12:00:00.000Z';

  await patchLibraryEntryLastLaunched(client, 'b', at);

  expect(client.getQueryData<LibraryEntry[]>(['games'])?.map((e) => e.lastLaunchedAt ?? null)).toEqual([null, at]);
  const pages = client.getQueryData<{ pages: { items: LibraryEntry[] }[] }>(['games', 'library', '', 'title', 'asc', false]);
  expect(pages?.pages[1].items[0].lastLaunchedAt).toBe(at);
  expect(pages?.pages[0].items[0]).toBe(a);
  expect(offline.written.at(-1)?.map((e) => e.lastLaunchedAt ?? null)).toEqual([null, at]);

  await patchLibraryEntryLastPlayedEnded(client, 'a', at);
  expect(client.getQueryData<LibraryEntry[]>(['games'])?.[0].lastPlayedEndedAt).toBe(at);
});

it('leaves the offline copy alone when it does not hold the game', async () => {
  offline.rows = [entry({ userGameId: 'x' })];
  offline.written = [];
  await patchLibraryEntryLastLaunched(new QueryClient(), 'zzz');
  expect(offline.written).toEqual([]);
});

it('two patches at once both reach the offline copy', async () => {
  const a = entry({ userGameId: 'a' });
  const b = entry({ userGameId: 'b' });
  offline.rows = [a, b];
  offline.written = [];
  // The shell answers reads a moment later, as a real round trip does; a write replaces the copy.
  const deps = await import('./shellDeps');
  vi.spyOn(deps, 'getLibraryCache').mockImplementation(async () => {
    const rows = offline.rows;
    await new Promise((r) => setTimeout(r, 5));
    return rows;
  });
  vi.spyOn(deps, 'setLibraryCache').mockImplementation(async (list) => {
    offline.rows = [...list];
  });
  const client = new QueryClient();
  await Promise.all([
    patchLibraryEntryLastPlayedEnded(client, 'a', '2026-03-01T12:00:00.000Z'),
    patchLibraryEntryLastLaunched(client, 'b', '2026-03-01T12:00:01.000Z'),
  ]);
  expect(offline.rows.map((e) => [e.lastPlayedEndedAt ?? null, e.lastLaunchedAt ?? null])).toEqual([
    ['2026-03-01T12:00:00.000Z', null],
    [null, '2026-03-01T12:00:01.000Z'],
  ]);
});
