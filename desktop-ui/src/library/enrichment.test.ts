import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';

import { markAuthSessionReady } from '../api';
import type { LibraryEntry } from '../api/libraryEntry';
import { configureDiagnostics, resetDiagnosticsForTest, type DiagLogRecord } from '../diagnostics/logger';
import { switchOfflineUser } from '../offline/shellStore';
import { installFakeApi, json, type FakeApi } from '../testing/fakeApi';
import { installFakeShell, removeFakeShell, type FakeShell } from '../testing/fakeShell';
import { enrichLibraryInstallPathsAfterSync, mapWithConcurrency, runInstallPathEnrichment } from './enrichment';
import { entry, source } from './testFixtures';

const BULK = '/library/launch-sources/executable-paths/bulk';

let library: LibraryEntry[] = [];
// The bulk save with this index fails.
let failChunk = -1;
let fake: FakeApi;
let records: DiagLogRecord[] = [];

function steamGames(n: number): LibraryEntry[] {
  return Array.from({ length: n }, (_, i) =>
    entry({ userGameId: `ug-${i}`, steamAppId: i + 1, launchSources: [source({ id: `s-${i}` })] }),
  );
}

/** The shell, answering every Steam install lookup with `answer`. */
function shellAnswering(answer: (args: Record<string, unknown>) => unknown): FakeShell {
  const shell = installFakeShell();
  shell.answer('resolve_steam_app_executable', answer);
  return shell;
}

const bulkBodies = () => fake.of('PATCH', BULK).map((r) => r.body as { updates: { launchSourceId: string; executablePath: string }[] });
const libraryReads = () => fake.count('GET /games');
const warnings = () => records.filter((r) => r.level === 'WARN' && ['ui.library', 'ui.platform'].includes(r.module)).map((r) => r.event);

beforeAll(async () => {
  markAuthSessionReady();
  await switchOfflineUser('u1');
});

beforeEach(() => {
  library = [];
  failChunk = -1;
  records = [];
  configureDiagnostics({ sink: (r) => void records.push(r) });
  // The service's library, in pages; a bulk save applies its paths to it.
  fake = installFakeApi();
  fake.on('GET /games', (req) => {
    const offset = Number(req.query.offset);
    return json(200, library.slice(offset, offset + Number(req.query.limit)), { 'x-library-total': String(library.length) });
  });
  fake.on('PATCH ' + BULK, (req) => {
    if (bulkBodies().length - 1 === failChunk) return json(503, {});
    const { updates } = req.body as { updates: { launchSourceId: string; executablePath: string }[] };
    const paths = new Map(updates.map((u) => [u.launchSourceId, u.executablePath]));
    library = library.map((e) => ({ ...e, launchSources: e.launchSources.map((s) => ({ ...s, executablePath: paths.get(s.id) ?? s.executablePath })) }));
    return json(200, { updated: updates.length });
  });
});
afterEach(() => {
  removeFakeShell();
  resetDiagnosticsForTest();
});

describe('install-path enrichment', () => {
  it('saves 450 found paths in chunks of 200, 200 and 50 with at most 8 lookups in flight', async () => {
    library = steamGames(450);
    let inFlight = 0;
    let peak = 0;
    const shell = shellAnswering(async (args) => {
      peak = Math.max(peak, ++inFlight);
      await new Promise((r) => setTimeout(r, 0));
      inFlight--;
      return `C:\\Steam\\${args.steamAppId}.exe`;
    });
    await expect(enrichLibraryInstallPathsAfterSync()).resolves.toEqual({ scanned: 450, saved: 450 });
    expect(bulkBodies().map((b) => b.updates.length)).toEqual([200, 200, 50]);
    expect(peak).toBe(8);
    // Updates keep the library order across the chunks.
    expect(bulkBodies()[1].updates[0]).toEqual({ launchSourceId: 's-200', executablePath: 'C:\\Steam\\201.exe' });
    // After saving, the library is read again and the offline copy holds the saved paths.
    const offline = shell.library.map((t) => JSON.parse(t) as LibraryEntry);
    expect(offline.map((e) => e.launchSources[0].executablePath)).toEqual(library.map((_, i) => `C:\\Steam\\${i + 1}.exe`));
    // Each of the two reads of the library stored it once.
    expect(shell.args('offline_set_library')).toHaveLength(2);
  });

  it('a failed chunk is logged and the next one is still sent', async () => {
    library = steamGames(450);
    failChunk = 0;
    shellAnswering(() => 'C:\\g.exe');
    await expect(enrichLibraryInstallPathsAfterSync()).resolves.toEqual({ scanned: 450, saved: 250 });
    expect(bulkBodies()).toHaveLength(3);
    expect(warnings()).toEqual(['bulk_patch_executable_paths_failed']);
  });

  it.each([
    ['outside the shell', false, steamGames(3), { scanned: 0, saved: 0 }, 0],
    ['nothing needs a lookup', true, [entry({ steamAppId: 1, launchSources: [source({ executablePath: 'C:\\a.exe' })] }), entry({ xboxTitleId: 'x', launchSources: [source({ kind: 'XBOX' })] })], { scanned: 0, saved: 0 }, 1],
    ['nothing found', true, steamGames(3), { scanned: 3, saved: 0 }, 1],
  ])('%s', async (_name, shell, games, result, reads) => {
    library = games;
    if (shell) shellAnswering(() => null);
    await expect(enrichLibraryInstallPathsAfterSync()).resolves.toEqual(result);
    expect(bulkBodies()).toHaveLength(0);
    expect(libraryReads()).toBe(reads);
  });

  it('the runner is single flight and refreshes the library queries after saving', async () => {
    library = steamGames(2);
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    shellAnswering(async () => {
      await gate;
      return 'C:\\g.exe';
    });
    const invalidated: unknown[] = [];
    const client = { invalidateQueries: (f: { queryKey: readonly unknown[] }) => invalidated.push(f.queryKey) };
    const first = runInstallPathEnrichment(client);
    await runInstallPathEnrichment(client);
    release();
    await first;
    expect(bulkBodies()).toHaveLength(1);
    expect(invalidated).toEqual([['games'], ['games', 'offline-seed'], ['launchInstallState'], ['libraryLaunchKind']]);
  });
});

it('mapWithConcurrency keeps the input order when work finishes out of order', async () => {
  const out = await mapWithConcurrency([30, 10, 20, 0], 2, (ms) => new Promise<number>((r) => setTimeout(() => r(ms), ms)));
  expect(out).toEqual([30, 10, 20, 0]);
});
