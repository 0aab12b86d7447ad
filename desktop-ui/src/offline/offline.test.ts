import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { flush, installFakeApi, json, type FakeApi } from '../testing/fakeApi';
import { installFakeShell, removeFakeShell, type FakeShell } from '../testing/fakeShell';
import { entry as libraryEntry } from '../library/testFixtures';

type Store = typeof import('./shellStore');
type Replay = typeof import('./replay');
type Library = typeof import('./library');

let shell: FakeShell;
let fake: FakeApi;
let store: Store;
let replay: Replay;
let library: Library;

const entry = (n: number) => libraryEntry({ userGameId: `ug${n}`, gameId: `g${n}`, title: `Game ${n}` });

beforeEach(async () => {
  vi.useFakeTimers({ now: new Date('2026-12-16T10:00:00Z') });
  vi.resetModules();
  localStorage.clear();
  shell = installFakeShell({ strict: true });
  fake = installFakeApi();
  (await import('../api')).markAuthSessionReady();
  store = await import('./shellStore');
  replay = await import('./replay');
  library = await import('./library');
  // Signed in: the store belongs to a user, as after the start-up check.
  await store.switchOfflineUser('u1');
  shell.calls.length = 0;
});

afterEach(() => {
  replay.resetOfflineSyncForTest();
  vi.restoreAllMocks();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  removeFakeShell();
});

describe('shell wrappers', () => {
  it.each<[string, (s: Store) => Promise<unknown>, string, unknown]>([
    ['switchOfflineUser', (s) => s.switchOfflineUser('u1'), 'offline_switch_user', undefined],
    ['setLibraryCache', (s) => s.setLibraryCache([entry(1)]), 'offline_set_library', undefined],
    ['getLibraryCache', (s) => s.getLibraryCache(), 'offline_get_library', null],
    ['getTelemetryQueueStatus', (s) => s.getTelemetryQueueStatus(), 'offline_telemetry_queue_status', null],
    ['enqueueTelemetry', (s) => s.enqueueTelemetry('start', {}), 'offline_enqueue_telemetry', null],
    ['getPendingTelemetry', (s) => s.getPendingTelemetry(), 'offline_get_pending_telemetry', []],
    ['markTelemetrySynced', (s) => s.markTelemetrySynced([1]), 'offline_mark_telemetry_synced', false],
    ['setPlaySession', (s) => s.setPlaySession('{}'), 'offline_set_play_session', false],
    ['getPlaySession', (s) => s.getPlaySession(), 'offline_get_play_session', null],
  ])('%s answers its neutral value when the command fails and outside the shell', async (_n, call, cmd, neutral) => {
    shell.failing.set(cmd, 'No active offline user');
    await expect(call(store)).resolves.toEqual(neutral);
    removeFakeShell();
    await expect(call(store)).resolves.toEqual(neutral);
  });

  it.each<[string, unknown, unknown]>([
    ['a session saved on this boot', { sessionJson: '{"a":1}', sinceSavedMs: 1500 }, { sessionJson: '{"a":1}', sinceSavedMs: 1500 }],
    ['a session saved before a restart', { sessionJson: '{"a":1}', sinceSavedMs: null }, { sessionJson: '{"a":1}', sinceSavedMs: null }],
    ['nothing stored', null, null],
    // What cannot be told apart from another boot is taken as one: the session cannot still run.
    ['an elapsed time that is no count', { sessionJson: '{}', sinceSavedMs: -5 }, { sessionJson: '{}', sinceSavedMs: null }],
    ['no text', { sessionJson: 7, sinceSavedMs: 0 }, null],
  ])('the stored play session: %s', async (_n, answer, read) => {
    shell.answerValue('offline_get_play_session', answer);
    await expect(store.getPlaySession()).resolves.toEqual(read);
  });

  it('the stored library is read from the shell once per user; what the page writes is what it reads back', async () => {
    const reads = () => shell.args('offline_get_library').length;
    // A failed read is asked again.
    shell.failing.set('offline_get_library', 'busy');
    expect(await store.getLibraryCache()).toBeNull();
    shell.failing.delete('offline_get_library');
    shell.library = [JSON.stringify(entry(1))];
    const [a, b] = await Promise.all([store.getLibraryCache(), store.getLibraryCache()]);
    expect([a, b, reads()]).toEqual([[entry(1)], [entry(1)], 2]);
    a!.push(entry(9));
    expect(await store.getLibraryCache()).toEqual([entry(1)]);
    await store.setLibraryCache([entry(2)]);
    await store.setLibraryCacheEmpty();
    expect([await store.getLibraryCache(), reads()]).toEqual([[], 2]);
    // A write the shell refused leaves its copy as it was: that is read again.
    shell.failing.set('offline_set_library', 'disk full');
    await store.setLibraryCache([entry(3)]);
    expect([await store.getLibraryCache(), reads()]).toEqual([[], 3]);
    await store.switchOfflineUser('u2');
    shell.library = [JSON.stringify(entry(5))];
    expect([await store.getLibraryCache(), reads()]).toEqual([[entry(5)], 4]);
  });

  it('an empty library write calls nothing; a stored library reads back as entries', async () => {
    await store.setLibraryCache([]);
    expect(shell.calls).toEqual([]);
    await store.setLibraryCache([entry(1), entry(2)]);
    expect(await store.getLibraryCache()).toEqual([entry(1), entry(2)]);
  });
});

describe('library fetchers', () => {
  it('a first page that fails answers the shell cache; with no cache the error passes on', async () => {
    shell.library = [entry(1), entry(2), entry(3)].map((e) => JSON.stringify(e));
    fake.on('GET /games', () => 'network-error');
    replay.startOfflineSync();
    const page = await library.fetchLibraryPage({ offset: 0, limit: 48 });
    expect(page).toEqual({ items: [entry(1), entry(2), entry(3)], offset: 0, total: 3 });
    // A shell with nothing stored.
    shell = installFakeShell({ strict: true });
    await expect(library.fetchLibraryPage({ offset: 0, limit: 48 })).rejects.toMatchObject({ code: 'ERR_NETWORK' });
  });

  it('a first page is asked of the service without waiting for the stored copy, which still answers when the service cannot', async () => {
    let answerRead = () => {};
    shell.answer('offline_get_library', () => new Promise((r) => (answerRead = () => r([JSON.stringify(entry(1))]))));
    let answerPage = (_res: Response | 'network-error') => {};
    fake.on('GET /games', () => new Promise((r) => (answerPage = r)));
    const page = library.fetchLibraryPage({ offset: 0, limit: 48 });
    await vi.waitFor(() => expect(fake.count('GET /games')).toBe(1));
    answerPage('network-error');
    answerRead();
    expect(await page).toEqual({ items: [entry(1)], offset: 0, total: 1 });
  });

  it('the whole-library fetch falls back to the cache, and fails plainly without one', async () => {
    fake.on('GET /games', () => json(503, {}));
    shell.library = [JSON.stringify(entry(7))];
    await expect(library.fetchAllLibraryEntriesWithOfflineFallback()).resolves.toEqual([entry(7)]);
    shell = installFakeShell({ strict: true });
    await expect(library.fetchAllLibraryEntriesWithOfflineFallback()).rejects.toThrow(
      'Library unavailable offline and API request failed.',
    );
  });

  it('reads the total from the header, else offset plus items', async () => {
    const many = Array.from({ length: 48 }, (_, i) => entry(i));
    fake.on('GET /games', () => json(200, many));
    expect((await library.fetchLibraryPage({ offset: 48, limit: 48 })).total).toBe(96);
    fake.on('GET /games', () => json(200, many.slice(0, 10), { 'x-library-total': '130' }));
    expect((await library.fetchLibraryPage({ offset: 48, limit: 48 })).total).toBe(130);
  });

  it('sends only the filters that have a value', async () => {
    fake.on('GET /games', () => json(200, []));
    await library.fetchLibraryPage({ offset: 48, limit: 48, search: '', installedOnly: false });
    await library.fetchLibraryPage({ offset: 48, limit: 48, search: 'zel', sortField: 'title', sortDir: 'asc', installedOnly: true });
    expect(fake.seen.map((r) => r.url.search)).toEqual([
      '?offset=48&limit=48',
      '?offset=48&limit=48&search=zel&sortField=title&sortDir=asc&installedOnly=true',
    ]);
  });

  it('a library the service answers as empty is stored as empty: offline it stays empty, until games come back', async () => {
    shell.library = [entry(1), entry(2)].map((e) => JSON.stringify(e));
    fake.on('GET /games', () => json(200, [], { 'x-library-total': '0' }));
    expect(await library.fetchLibraryPage({ offset: 0, limit: 48 })).toEqual({ items: [], offset: 0, total: 0 });
    await flush();
    fake.on('GET /games', () => 'network-error');
    expect(await library.fetchLibraryPage({ offset: 0, limit: 48 })).toEqual({ items: [], offset: 0, total: 0 });
    await expect(library.fetchAllLibraryEntriesWithOfflineFallback()).resolves.toEqual([]);
    expect(await store.getLibraryCache()).toEqual([]);
    // A search that finds nothing says nothing about the library.
    fake.on('GET /games', () => json(200, [entry(3)], { 'x-library-total': '1' }));
    await library.fetchLibraryPage({ offset: 0, limit: 48 });
    await flush();
    fake.on('GET /games', () => json(200, [], { 'x-library-total': '0' }));
    await library.fetchLibraryPage({ offset: 0, limit: 48, search: 'zel' });
    await flush();
    expect(await store.getLibraryCache()).toEqual([entry(3)]);
  });

  // Only the whole, unfiltered library may replace the stored copy. Each filtered row answers a
  // complete page (its total is its item count), so only the filter check can keep it out.
  const stored300 = () => Array.from({ length: 300 }, (_, i) => JSON.stringify(entry(i)));
  const writes = () => shell.args('offline_set_library').length;

  it.each<[string, Partial<import('./library').LibraryPageQuery>, number, number]>([
    ['a search', { search: 'zel' }, 3, 300],
    ['installed only', { installedOnly: true }, 3, 300],
    ['a partial first page', {}, 500, 300],
    ['the whole unfiltered library', {}, 3, 3],
    ['the whole library in another order', { sortField: 'title', sortDir: 'desc' }, 3, 3],
  ])('a first page with %s (%j, total %i) leaves %i stored rows', async (_n, filter, total, kept) => {
    shell.library = stored300();
    fake.on('GET /games', () => json(200, [entry(1), entry(2), entry(3)], { 'x-library-total': String(total) }));
    await library.fetchLibraryPage({ offset: 0, limit: 48, ...filter });
    await flush();
    expect(shell.library).toHaveLength(kept);
    expect(writes()).toBe(kept === 3 ? 1 : 0);
  });

  it('a whole-library fetch with a search answers the matches and leaves the stored library alone', async () => {
    shell.library = stored300();
    fake.on('GET /games', () => json(200, [entry(7)], { 'x-library-total': '1' }));
    await expect(library.fetchAllLibraryEntriesWithOfflineFallback({ search: ' zel ' })).resolves.toEqual([entry(7)]);
    await flush();
    expect(fake.seen[0].query.search).toBe('zel');
    expect(shell.library).toHaveLength(300);
    expect(writes()).toBe(0);
  });

  it.each([
    ['one page', 3, 1],
    ['three pages', 450, 3],
  ])('a whole-library fetch of %s stores the library once', async (_n, size, pages) => {
    const all = Array.from({ length: size }, (_, i) => entry(i));
    fake.on('GET /games', (req) => {
      const offset = Number(req.query.offset);
      return json(200, all.slice(offset, offset + 200), { 'x-library-total': String(size) });
    });
    await library.fetchAllLibraryEntriesWithOfflineFallback({ sortField: 'title', sortDir: 'asc' });
    await flush();
    expect(fake.count('GET /games')).toBe(pages);
    expect(writes()).toBe(1);
    expect(shell.library).toEqual(all.map((e) => JSON.stringify(e)));
  });

  it('a whole-library fetch answered from the stored copy writes nothing back', async () => {
    shell.library = [JSON.stringify(entry(7))];
    fake.on('GET /games', () => 'network-error');
    await expect(library.fetchAllLibraryEntriesWithOfflineFallback()).resolves.toEqual([entry(7)]);
    await flush();
    expect(writes()).toBe(0);
  });
});

// The shell keeps the previous user's database open when a switch fails: whatever the page read
// or wrote for the new user would be the previous user's.
describe('a failed switch to another user', () => {
  it("neither shows nor changes the previous user's store for the new user", async () => {
    const u1Library = [entry(1), entry(2)].map((e) => JSON.stringify(e));
    shell.library = [...u1Library];
    shell.failing.set('offline_switch_user', 'database is locked');
    await store.switchOfflineUser('u2');
    expect(store.activeOfflineUser()).toBeNull();

    // u2 offline: u1's games are not u2's offline library.
    fake.on('GET /games', () => 'network-error');
    await expect(library.fetchLibraryPage({ offset: 0, limit: 48 })).rejects.toMatchObject({ code: 'ERR_NETWORK' });
    await expect(library.fetchAllLibraryEntriesWithOfflineFallback()).rejects.toThrow('Library unavailable offline and API request failed.');
    // u2 online: u2's games and play time do not land in u1's store.
    fake.on('GET /games', () => json(200, [entry(9)], { 'x-library-total': '1' }));
    await library.fetchLibraryPage({ offset: 0, limit: 48 });
    await library.fetchAllLibraryEntriesWithOfflineFallback();
    await store.enqueueTelemetry('end', { userGameId: 'ug9' });
    await flush();
    expect(shell.library).toEqual(u1Library);
    expect(shell.telemetry).toEqual([]);
    expect(shell.commands().filter((c) => c !== 'offline_switch_user')).toEqual([]);
  });
});

describe('telemetry replay', () => {
  const queue = (n: number, payload: (i: number) => unknown = (i) => ({ userGameId: `ug${i}`, source: 'steam', clientTimestamp: `2026-12-15T10:00:0${i % 10}Z` })) => {
    for (let i = 1; i <= n; i++) {
      shell.telemetry.push({ id: i, eventType: 'end', payloadJson: JSON.stringify(payload(i)), createdAt: Date.UTC(2026, 11, 15, 9, 0, 0), synced: false });
    }
  };

  it('replays 120 rows as 50, 50 and 20 with their idempotency keys and one event per batch', async () => {
    queue(120);
    fake.on('POST /telemetry/play-sessions/batch', (req) => json(200, { processed: (req.body as { events: unknown[] }).events.length }));
    const synced: number[] = [];
    const onSynced = (e: Event) => synced.push((e as CustomEvent<{ processed: number }>).detail.processed);
    window.addEventListener(replay.QUILLMAR_TELEMETRY_SYNCED, onSynced);

    await replay.replayOfflineTelemetry();
    window.removeEventListener(replay.QUILLMAR_TELEMETRY_SYNCED, onSynced);

    const batches = fake.seen.filter((r) => r.url.pathname === '/telemetry/play-sessions/batch');
    const range = (a: number, b: number) => Array.from({ length: b - a + 1 }, (_, i) => a + i).join('-');
    expect(batches.map((b) => (b.body as { events: unknown[] }).events.length)).toEqual([50, 50, 20]);
    expect(batches.map((b) => b.headers['X-Idempotency-Key'])).toEqual([
      `offline-telemetry-batch-${range(1, 50)}`,
      `offline-telemetry-batch-${range(51, 100)}`,
      `offline-telemetry-batch-${range(101, 120)}`,
    ]);
    expect(synced).toEqual([50, 50, 20]);
    expect(shell.telemetry.every((r) => r.synced)).toBe(true);
    expect(replay.getOfflineSyncStatus()).toMatchObject({ syncing: false, pendingCount: 0, lastError: null });
  });

  it('sends only the batch members, with the row time when the payload has none', async () => {
    queue(2, (i) =>
      i === 1
        ? { userGameId: 'ug1', source: 'steam', startClientTimestamp: 'x' }
        : { userGameId: 'ug2', sessionId: 's2', clientTimestamp: '2026-12-15T11:00:00Z', extra: 1 },
    );
    fake.on('POST /telemetry/play-sessions/batch', () => json(200, { processed: 2 }));
    await replay.replayOfflineTelemetry();
    expect((fake.seen[0].body as { events: unknown[] }).events).toEqual([
      { eventType: 'end', clientTimestamp: '2026-12-15T09:00:00.000Z', userGameId: 'ug1', source: 'steam' },
      { eventType: 'end', clientTimestamp: '2026-12-15T11:00:00Z', userGameId: 'ug2', sessionId: 's2' },
    ]);
  });

  it('a row whose payload does not parse is set aside and the others are sent', async () => {
    queue(3);
    shell.telemetry[1].payloadJson = '{broken';
    fake.on('POST /telemetry/play-sessions/batch', () => json(200, { processed: 2 }));
    await replay.replayOfflineTelemetry();
    expect(fake.seen).toHaveLength(1);
    expect(fake.seen[0].headers['X-Idempotency-Key']).toBe('offline-telemetry-batch-1-3');
    expect(shell.telemetry.every((r) => r.synced)).toBe(true);
    expect(replay.getOfflineSyncStatus().lastError).toBeNull();
  });

  it('a partial answer still marks every row synced; a failed batch keeps them and reports the error', async () => {
    queue(50);
    fake.on('POST /telemetry/play-sessions/batch', () => json(200, { processed: 48 }));
    await replay.replayOfflineTelemetry();
    expect(shell.telemetry.filter((r) => !r.synced)).toHaveLength(0);

    queue(5);
    for (const r of shell.telemetry.slice(50)) r.id += 50;
    fake.on('POST /telemetry/play-sessions/batch', () => json(500, {}));
    await replay.replayOfflineTelemetry();
    expect(shell.telemetry.filter((r) => !r.synced)).toHaveLength(5);
    expect(replay.getOfflineSyncStatus()).toMatchObject({ syncing: false, pendingCount: 5, lastError: 'Request failed with status code 500' });
  });

  it('a run stops at its first failed mark; the rows go again in a later run under the same key', async () => {
    queue(60);
    fake.on('POST /telemetry/play-sessions/batch', (req) => json(200, { processed: (req.body as { events: unknown[] }).events.length }));
    shell.failing.set('offline_mark_telemetry_synced', 'database is locked');
    const synced: number[] = [];
    const onSynced = (e: Event) => synced.push((e as CustomEvent<{ processed: number }>).detail.processed);
    window.addEventListener(replay.QUILLMAR_TELEMETRY_SYNCED, onSynced);

    await replay.replayOfflineTelemetry();
    expect(fake.count('POST /telemetry/play-sessions/batch')).toBe(1);
    expect(synced).toEqual([50]);
    expect(replay.getOfflineSyncStatus()).toMatchObject({ syncing: false, pendingCount: 60 });
    expect(replay.getOfflineSyncStatus().lastError).not.toBeNull();

    shell.failing.delete('offline_mark_telemetry_synced');
    await replay.replayOfflineTelemetry();
    window.removeEventListener(replay.QUILLMAR_TELEMETRY_SYNCED, onSynced);
    const keys = fake.seen.map((r) => r.headers['X-Idempotency-Key']);
    expect(keys[1]).toBe(keys[0]);
    expect(keys).toHaveLength(3);
    expect(shell.telemetry.every((r) => r.synced)).toBe(true);
    expect(replay.getOfflineSyncStatus()).toMatchObject({ pendingCount: 0, lastError: null });
  });

  // The service may have taken a batch whose answer never came: the next run sends exactly those
  // rows under the same key before anything queued since, on this page or a later one.
  it.each<[string, () => void, () => void, number]>([
    ['a batch that failed', () => fake.on('POST /telemetry/play-sessions/batch', () => 'network-error'), () => {}, 0],
    [
      'a batch that could not be marked',
      () => shell.failing.set('offline_mark_telemetry_synced', 'database is locked'),
      () => shell.failing.delete('offline_mark_telemetry_synced'),
      1,
    ],
  ])('after %s the same rows go again first, under the same key', async (_n, fail, mend, marksTried) => {
    queue(4);
    fake.on('POST /telemetry/play-sessions/batch', (req) => json(200, { processed: (req.body as { events: unknown[] }).events.length }));
    fail();
    await replay.replayOfflineTelemetry();
    expect(shell.args('offline_mark_telemetry_synced')).toHaveLength(marksTried);
    mend();
    for (let i = 5; i <= 7; i++) {
      shell.telemetry.push({ id: i, eventType: 'heartbeat', payloadJson: JSON.stringify({ userGameId: 'ug1' }), createdAt: Date.now(), synced: false });
    }
    fake.on('POST /telemetry/play-sessions/batch', (req) => json(200, { processed: (req.body as { events: unknown[] }).events.length }));
    // A new page of the same user: the unconfirmed batch is remembered beyond the page.
    replay.resetOfflineSyncForTest();
    vi.resetModules();
    store = await import('./shellStore');
    replay = await import('./replay');
    await store.switchOfflineUser('u1');
    await replay.replayOfflineTelemetry();

    const keys = fake.seen.filter((r) => r.url.pathname === '/telemetry/play-sessions/batch').map((r) => r.headers['X-Idempotency-Key']);
    expect(keys).toEqual([
      'offline-telemetry-batch-1-2-3-4',
      'offline-telemetry-batch-1-2-3-4',
      'offline-telemetry-batch-5-6-7',
    ]);
    expect(shell.telemetry.every((r) => r.synced)).toBe(true);
  });

  it("the unconfirmed batch is the user's own: another user's run sends its own rows and leaves it held", async () => {
    const row = (id: number) => ({ id, eventType: 'end', payloadJson: '{"userGameId":"ug9"}', createdAt: Date.now(), synced: false });
    queue(2);
    fake.on('POST /telemetry/play-sessions/batch', () => 'network-error');
    await replay.replayOfflineTelemetry();
    const u1Rows = shell.telemetry;
    // u2's queue, in a database of its own, numbers its rows from 1 too.
    await store.switchOfflineUser('u2');
    shell.telemetry = [1, 2, 3].map(row);
    fake.on('POST /telemetry/play-sessions/batch', (req) => json(200, { processed: (req.body as { events: unknown[] }).events.length }));
    await replay.replayOfflineTelemetry();
    // Back to u1, with a row queued since: its held batch still goes first.
    await store.switchOfflineUser('u1');
    shell.telemetry = [...u1Rows, row(3)];
    await replay.replayOfflineTelemetry();
    expect(fake.seen.map((r) => r.headers['X-Idempotency-Key'])).toEqual([
      'offline-telemetry-batch-1-2',
      'offline-telemetry-batch-1-2-3',
      'offline-telemetry-batch-1-2',
      'offline-telemetry-batch-3',
    ]);
  });

  it('sign-out waits for the first replay; a page started offline does not wait', async () => {
    queue(1);
    let answer!: (r: Response) => void;
    fake.on('POST /telemetry/play-sessions/batch', () => new Promise<Response>((resolve) => (answer = resolve)));
    replay.startOfflineSync();
    let done = false;
    void replay.ensureOfflineSynced().then(() => (done = true));
    await vi.advanceTimersByTimeAsync(10);
    expect(done).toBe(false);
    answer(json(200, { processed: 1 }));
    await vi.advanceTimersByTimeAsync(10);
    expect(done).toBe(true);

    replay.resetOfflineSyncForTest();
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    replay.startOfflineSync();
    await expect(replay.ensureOfflineSynced()).resolves.toBeUndefined();
    expect(fake.count('POST /telemetry/play-sessions/batch')).toBe(1);
  });

  it('the 60 s loop replays only when rows are pending', async () => {
    fake.on('POST /telemetry/play-sessions/batch', () => json(200, { processed: 1 }));
    replay.startOfflineSync();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(fake.count('POST /telemetry/play-sessions/batch')).toBe(0);
    queue(1);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(fake.count('POST /telemetry/play-sessions/batch')).toBe(1);
  });
});

describe('the offline user of the session', () => {
  const readsOf = (s: FakeShell) => s.commands().filter((c) => c.startsWith('offline_') && c !== 'offline_switch_user');

  // A fresh page: no user switched yet.
  beforeEach(async () => {
    await store.switchOfflineUser(null);
    shell.calls.length = 0;
  });

  it('nothing reads the store before the switch; the first replay runs right after it', async () => {
    const gate = await import('../api');
    gate.resetAuthSessionGateForTest();
    shell.library = [JSON.stringify(entry(1))];
    shell.telemetry.push({ id: 1, eventType: 'end', payloadJson: '{"userGameId":"ug1"}', createdAt: Date.now(), synced: false });
    fake.on('GET /games', () => 'network-error');
    fake.on('POST /telemetry/play-sessions/batch', () => json(200, { processed: 1 }));

    // The launcher mounts with the cached user while the start-up check is still running.
    replay.startOfflineSync();
    const page = library.fetchLibraryPage({ offset: 0, limit: 48 });
    await vi.advanceTimersByTimeAsync(100);
    expect(readsOf(shell)).toEqual([]);

    // The start-up check switches the user, then opens the session gate.
    await store.switchOfflineUser('u1');
    gate.markAuthSessionReady();
    await vi.advanceTimersByTimeAsync(100);
    expect(fake.count('POST /telemetry/play-sessions/batch')).toBe(1);
    await expect(page).resolves.toEqual({ items: [entry(1)], offset: 0, total: 1 });
    expect(shell.commands()[0]).toBe('offline_switch_user');
  });

  // A write with nobody to write for is dropped, but never quietly: one WARN record per write.
  it.each<[string, (s: Store) => Promise<unknown>, string, Record<string, unknown>]>([
    ['enqueueTelemetry', (s) => s.enqueueTelemetry('end', { userGameId: 'ug1' }), 'enqueue_telemetry_failed', { eventType: 'end' }],
    ['setLibraryCache', (s) => s.setLibraryCache([entry(1), entry(2)]), 'set_library_cache_failed', { count: 2 }],
    ['markTelemetrySynced', (s) => s.markTelemetrySynced([4, 5, 6]), 'mark_telemetry_synced_failed', { count: 3 }],
  ])('%s skipped after a failed switch is logged once', async (_n, write, event, context) => {
    const diagnostics = await import('../diagnostics/logger');
    const records: import('../diagnostics/logger').DiagLogRecord[] = [];
    diagnostics.configureDiagnostics({ sink: (r) => records.push(r) });
    shell.failing.set('offline_switch_user', 'database is locked');
    await store.switchOfflineUser('u1');
    records.length = 0;
    await write(store);
    expect(readsOf(shell)).toEqual([]);
    expect(records).toEqual([{ level: 'WARN', module: 'ui.offline', event, errorCode: 'QM-UI-OFFLINE-001', context }]);
    diagnostics.resetDiagnosticsForTest();
  });

  it('a session that ends without an offline user reads nothing and does not hold the library page', async () => {
    fake.on('GET /games', () => json(200, [entry(2)], { 'x-library-total': '1' }));
    replay.startOfflineSync();
    await vi.advanceTimersByTimeAsync(60_000);
    await expect(library.fetchLibraryPage({ offset: 0, limit: 48 })).resolves.toEqual({ items: [entry(2)], offset: 0, total: 1 });
    await expect(replay.ensureOfflineSynced()).resolves.toBeUndefined();
    expect(readsOf(shell)).toEqual([]);
  });
});
