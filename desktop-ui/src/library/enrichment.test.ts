import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { entry, source } from './testFixtures';
import { installFakeShell, removeFakeShell } from '../testing/fakeShell';
import type { LibraryEntry } from './types';

const state = {
  library: [] as LibraryEntry[],
  bulkBodies: [] as { updates: { launchSourceId: string; executablePath: string }[] }[],
  failChunk: -1,
  cached: [] as LibraryEntry[][],
  warnings: [] as string[],
};
vi.mock('./shellDeps', async (importOriginal) => {
  const real = await importOriginal<typeof import('./shellDeps')>();
  return {
    ...real,
    createLogger: () => ({ ...real.createLogger('x'), warn: (event: string) => state.warnings.push(event) }),
    fetchAllLibraryEntriesWithOfflineFallback: async () => state.library,
    setLibraryCache: async (entries: LibraryEntry[]) => void state.cached.push(entries),
    api: {
      patch: async (_path: string, body: (typeof state.bulkBodies)[number]) => {
        const n = state.bulkBodies.push(body) - 1;
        if (n === state.failChunk) throw new Error('503');
        return { status: 200, headers: {}, data: { updated: body.updates.length } };
      },
    },
  };
});

const { enrichLibraryInstallPathsAfterSync, mapWithConcurrency, runInstallPathEnrichment } = await import('./enrichment');

function steamGames(n: number): LibraryEntry[] {
  return Array.from({ length: n }, (_, i) =>
    entry({ userGameId: `ug-${i}`, steamAppId: i + 1, launchSources: [source({ id: `s-${i}` })] }),
  );
}

beforeEach(() => {
  state.library = [];
  state.bulkBodies = [];
  state.failChunk = -1;
  state.cached = [];
  state.warnings = [];
});
afterEach(removeFakeShell);

describe('install-path enrichment', () => {
  it('saves 450 found paths in chunks of 200, 200 and 50 with at most 8 lookups in flight', async () => {
    state.library = steamGames(450);
    let inFlight = 0;
    let peak = 0;
    installFakeShell(async (_cmd, args) => {
      peak = Math.max(peak, ++inFlight);
      await new Promise((r) => setTimeout(r, 0));
      inFlight--;
      return `C:\\Steam\\${args.steamAppId}.exe`;
    });
    await expect(enrichLibraryInstallPathsAfterSync()).resolves.toEqual({ scanned: 450, saved: 450 });
    expect(state.bulkBodies.map((b) => b.updates.length)).toEqual([200, 200, 50]);
    expect(peak).toBe(8);
    // Updates keep the library order across the chunks.
    expect(state.bulkBodies[1].updates[0]).toEqual({ launchSourceId: 's-200', executablePath: 'C:\\Steam\\201.exe' });
    expect(state.cached).toHaveLength(1);
  });

  it('a failed chunk is logged and the next one is still sent', async () => {
    state.library = steamGames(450);
    state.failChunk = 0;
    installFakeShell(() => 'C:\\g.exe');
    await expect(enrichLibraryInstallPathsAfterSync()).resolves.toEqual({ scanned: 450, saved: 250 });
    expect(state.bulkBodies).toHaveLength(3);
    expect(state.warnings).toEqual(['bulk_patch_executable_paths_failed']);
  });

  it.each([
    ['outside the shell', false, steamGames(3), { scanned: 0, saved: 0 }, 0],
    ['nothing needs a lookup', true, [entry({ steamAppId: 1, launchSources: [source({ executablePath: 'C:\\a.exe' })] }), entry({ xboxTitleId: 'x', launchSources: [source({ kind: 'XBOX' })] })], { scanned: 0, saved: 0 }, 0],
    ['nothing found', true, steamGames(3), { scanned: 3, saved: 0 }, 0],
  ])('%s', async (_name, shell, library, result, bulkCalls) => {
    state.library = library;
    if (shell) installFakeShell(() => null);
    await expect(enrichLibraryInstallPathsAfterSync()).resolves.toEqual(result);
    expect(state.bulkBodies).toHaveLength(bulkCalls);
    expect(state.cached).toHaveLength(0);
  });

  it('the runner is single flight and refreshes the library queries after saving', async () => {
    state.library = steamGames(2);
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    installFakeShell(async () => {
      await gate;
      return 'C:\\g.exe';
    });
    const invalidated: unknown[] = [];
    const client = { invalidateQueries: (f: { queryKey: readonly unknown[] }) => invalidated.push(f.queryKey) };
    const first = runInstallPathEnrichment(client);
    await runInstallPathEnrichment(client);
    release();
    await first;
    expect(state.bulkBodies).toHaveLength(1);
    expect(invalidated).toEqual([['games'], ['games', 'offline-seed'], ['launchInstallState'], ['libraryLaunchKind']]);
  });
});

it('mapWithConcurrency keeps the input order when work finishes out of order', async () => {
  const out = await mapWithConcurrency([30, 10, 20, 0], 2, (ms) => new Promise<number>((r) => setTimeout(() => r(ms), ms)));
  expect(out).toEqual([30, 10, 20, 0]);
});
