import { QueryClient } from '@tanstack/react-query';
import { afterEach, beforeAll, beforeEach, expect, it } from 'vitest';

import type { LibraryEntry } from '../api/libraryEntry';
import { switchOfflineUser } from '../offline/shellStore';
import { installFakeShell, removeFakeShell, type FakeShell } from '../testing/fakeShell';
import { patchLibraryEntryLastLaunched, patchLibraryEntryLastPlayedEnded } from './lastPlayed';
import { entry } from './testFixtures';

let shell: FakeShell;
const storeOffline = (list: LibraryEntry[]) => (shell.library = list.map((e) => JSON.stringify(e)));
const offlineCopy = () => shell.library.map((t) => JSON.parse(t) as LibraryEntry);

beforeAll(() => switchOfflineUser('u1'));
beforeEach(() => {
  shell = installFakeShell();
});
afterEach(removeFakeShell);

it('patches the whole library, every loaded list page and the offline copy', async () => {
  const client = new QueryClient();
  const a = entry({ userGameId: 'a' });
  const b = entry({ userGameId: 'b' });
  client.setQueryData(['games'], [a, b]);
  client.setQueryData(['games', 'library', '', 'title', 'asc', false], { pages: [{ items: [a], offset: 0, total: 2 }, { items: [b], offset: 1, total: 2 }], pageParams: [0, 1] });
  storeOffline([a, b]);
  const at = '2026-03-01T12:00:00.000Z';

  await patchLibraryEntryLastLaunched(client, 'b', at);

  expect(client.getQueryData<LibraryEntry[]>(['games'])?.map((e) => e.lastLaunchedAt ?? null)).toEqual([null, at]);
  const pages = client.getQueryData<{ pages: { items: LibraryEntry[] }[] }>(['games', 'library', '', 'title', 'asc', false]);
  expect(pages?.pages[1].items[0].lastLaunchedAt).toBe(at);
  expect(pages?.pages[0].items[0]).toBe(a);
  expect(offlineCopy().map((e) => e.lastLaunchedAt ?? null)).toEqual([null, at]);

  await patchLibraryEntryLastPlayedEnded(client, 'a', at);
  expect(client.getQueryData<LibraryEntry[]>(['games'])?.[0].lastPlayedEndedAt).toBe(at);
});

it('leaves the offline copy alone when it does not hold the game', async () => {
  storeOffline([entry({ userGameId: 'x' })]);
  await patchLibraryEntryLastLaunched(new QueryClient(), 'zzz');
  expect(shell.args('offline_set_library')).toEqual([]);
});

it('two patches at once both reach the offline copy', async () => {
  storeOffline([entry({ userGameId: 'a' }), entry({ userGameId: 'b' })]);
  // The shell answers reads a moment later, as a real round trip does; a write replaces the copy.
  shell.answer('offline_get_library', async () => {
    const rows = [...shell.library];
    await new Promise((r) => setTimeout(r, 5));
    return rows;
  });
  const client = new QueryClient();
  await Promise.all([
    patchLibraryEntryLastPlayedEnded(client, 'a', '2026-03-01T12:00:00.000Z'),
    patchLibraryEntryLastLaunched(client, 'b', '2026-03-01T12:00:01.000Z'),
  ]);
  expect(offlineCopy().map((e) => [e.lastPlayedEndedAt ?? null, e.lastLaunchedAt ?? null])).toEqual([
    ['2026-03-01T12:00:00.000Z', null],
    [null, '2026-03-01T12:00:01.000Z'],
  ]);
});
