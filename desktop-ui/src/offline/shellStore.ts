// Wrappers of the shell's per-user offline store. They never pass a failure on: a failed command
// is logged and answered with a neutral value, and outside the shell nothing is called.
//
// Module state: `offlineUser`, the user the shell's store is open for (null: none, and nothing is
// written), is set only by switchOfflineUser, which the sign-in code calls at start-up
// (auth/useAuthBootstrap.ts), at sign-in (auth/useAuthActions.ts) and at sign-out
// (auth/useAuthSession.ts). `storedLibrary`, the library the shell holds for that user as this
// page last read or wrote it.
import { waitForAuthSessionReady } from '../api/sessionGate';
import type { LibraryEntry } from '../api/libraryEntry';
import { qmInvoke } from '../diagnostics/invoke';
import { createLogger } from '../diagnostics/logger';
import { isShellWebview, shellIpc, type ShellIpc } from '../shell/bridge';


export interface TelemetryRow {
  id: number;
  eventType: string;
  payloadJson: string;
  createdAt: number;
}

export interface TelemetryQueueStatus {
  pending: number;
  oldestPendingAgeMs: number | null;
}

export const OFFLINE_ERROR_CODE = 'QM-UI-OFFLINE-001';
export const log = createLogger('ui.offline');

// The store belongs to the user the page last switched to. Until the start-up check (or a sign-in)
// has switched it, the shell has no user to read for, so the per-user calls wait for that.
let offlineUser: string | null = null;
let requestedUser: string | null = null;
type UserListener = (userId: string | null, requested: string | null) => void;
const userListeners = new Set<UserListener>();

export function activeOfflineUser(): string | null {
  return offlineUser;
}

/**
 * Called after every switch, with the user the store now belongs to (null: none, also after a
 * failed switch) and the user the switch was asked for (null: sign-out).
 */
export function onOfflineUserSwitched(listener: UserListener): () => void {
  userListeners.add(listener);
  return () => userListeners.delete(listener);
}

type BeforeSwitchListener = (next: string | null, current: string) => Promise<void> | void;
const beforeSwitchListeners = new Set<BeforeSwitchListener>();

/**
 * Called, and waited for, before the store is switched away from the user the page last switched
 * to (to another user or to none), while what is written still goes to that user's store.
 */
export function beforeOfflineUserSwitch(listener: BeforeSwitchListener): () => void {
  beforeSwitchListeners.add(listener);
  return () => beforeSwitchListeners.delete(listener);
}

/**
 * Whether the store has a user, waiting first for the session check of the page to end when
 * none has been switched yet (the check switches the user before it ends).
 */
export async function offlineUserReady(): Promise<boolean> {
  if (offlineUser !== null) return true;
  await waitForAuthSessionReady();
  return offlineUser !== null;
}

async function guarded<T>(call: () => Promise<T>, neutral: T, event: string, context: Record<string, unknown>): Promise<T> {
  if (!isShellWebview() || !(await offlineUserReady())) return neutral;
  return shellCall(call, neutral, event, context);
}

// A write with no user to write for is dropped; it is logged as a failed write, so that play
// time lost after a failed switch leaves a trace.
async function guardedWrite<T>(call: () => Promise<T>, neutral: T, event: string, context: Record<string, unknown>): Promise<T> {
  if (!isShellWebview()) return neutral;
  if (!(await offlineUserReady())) {
    log.warn(event, context, OFFLINE_ERROR_CODE);
    return neutral;
  }
  return shellCall(call, neutral, event, context);
}

/** A write the shell answers with nothing: whether it took it (false outside the shell and on failure). */
function guardedDone(cmd: string, args: Record<string, unknown>, event: string, context: Record<string, unknown>): Promise<boolean> {
  return guardedWrite(
    async () => {
      await qmInvoke(cmd, args);
      return true;
    },
    false,
    event,
    context,
  );
}

async function shellCall<T>(call: () => Promise<T>, neutral: T, event: string, context: Record<string, unknown>): Promise<T> {
  try {
    return await call();
  } catch {
    log.warn(event, context, OFFLINE_ERROR_CODE);
    return neutral;
  }
}

export async function switchOfflineUser(userId: string | null): Promise<void> {
  // The user the page last asked for, also when that switch failed: the page still tracks for them.
  const current = requestedUser;
  if (current !== null && (userId || null) !== current) {
    for (const l of [...beforeSwitchListeners]) {
      try {
        await l(userId || null, current);
      } catch {
        // What a listener could not finish must not keep the user from switching.
      }
    }
  }
  const switched =
    !isShellWebview() ||
    (await shellCall(
      async () => {
        await qmInvoke('offline_switch_user', { userId });
        return true;
      },
      false,
      'switch_offline_user_failed',
      { hasUserId: !!userId },
    ));
  // A failed switch leaves the shell without a user: nothing may be read or queued for one.
  const requested = userId || null;
  requestedUser = requested;
  offlineUser = switched ? requested : null;
  storedLibrary = null;
  for (const l of [...userListeners]) l(offlineUser, requested);
}

interface CachedLibraryRow {
  userGameId: string;
  gameId: string;
  dataJson: string;
}

// The shell leaves its stored list as it is when given an empty one, so a library that the
// service answers as empty is stored as this one row, which reads back as no entries.
const EMPTY_LIBRARY_ID = 'quillmar:empty-library';
const EMPTY_LIBRARY_ROW: CachedLibraryRow = { userGameId: EMPTY_LIBRARY_ID, gameId: EMPTY_LIBRARY_ID, dataJson: JSON.stringify({ emptyLibrary: true }) };

function isEmptyLibraryMark(entry: unknown): boolean {
  return !!entry && typeof entry === 'object' && (entry as { emptyLibrary?: unknown }).emptyLibrary === true;
}

// Only this page writes its user's stored library, so what it last read or wrote is what the shell
// holds: a large library is megabytes to fetch and parse, and a load asks for it from several
// places. A pending write stands for the shell's answer once it is accepted; a failed write or
// read is asked of the shell again.
interface StoredLibrary {
  bridge: ShellIpc | undefined;
  user: string | null;
  entries: Promise<LibraryEntry[] | null>;
}
let storedLibrary: StoredLibrary | null = null;

function remember(entries: Promise<LibraryEntry[] | null>): StoredLibrary {
  const kept = { bridge: shellIpc(), user: offlineUser, entries };
  storedLibrary = kept;
  entries.catch(() => {
    if (storedLibrary === kept) storedLibrary = null;
  });
  return kept;
}

function readStoredLibrary(): Promise<LibraryEntry[] | null> {
  return qmInvoke<string[]>('offline_get_library').then((texts) => {
    const parsed: unknown[] = (Array.isArray(texts) ? texts : []).map((t) => JSON.parse(t));
    const entries = parsed.filter((e) => !isEmptyLibraryMark(e)) as LibraryEntry[];
    if (entries.length < parsed.length) return entries;
    return entries.length ? entries : null;
  });
}

function storeLibraryRows(rows: CachedLibraryRow[], entries: readonly LibraryEntry[]): Promise<void> {
  return guardedWrite(
    async () => {
      const written = qmInvoke('offline_set_library', { entriesJson: JSON.stringify(rows) });
      const stored = [...entries];
      remember(written.then(() => stored, readStoredLibrary));
      await written;
    },
    undefined,
    'set_library_cache_failed',
    { count: entries.length },
  );
}

export async function setLibraryCache(entries: readonly LibraryEntry[]): Promise<void> {
  if (entries.length === 0) return;
  const rows = entries.map((e) => ({ userGameId: String(e.userGameId), gameId: String(e.gameId), dataJson: JSON.stringify(e) }));
  return storeLibraryRows(rows, entries);
}

/** Stores that the library is empty: the service said so, the games stored before are gone. */
export function setLibraryCacheEmpty(): Promise<void> {
  return storeLibraryRows([EMPTY_LIBRARY_ROW], []);
}

/**
 * The stored library: null when nothing is stored, an empty list when the library is stored as
 * empty. Every caller gets a list of its own; the entries are shared and never changed in place.
 */
export function getLibraryCache(): Promise<LibraryEntry[] | null> {
  return guarded(
    async () => {
      const kept = storedLibrary;
      const known = kept && kept.bridge === shellIpc() && kept.user === offlineUser ? kept : remember(readStoredLibrary());
      const entries = await known.entries;
      return entries && [...entries];
    },
    null,
    'get_library_cache_failed',
    {},
  );
}

export function getTelemetryQueueStatus(): Promise<TelemetryQueueStatus | null> {
  return guarded(() => qmInvoke<TelemetryQueueStatus>('offline_telemetry_queue_status'), null, 'telemetry_queue_status_failed', {});
}

export function enqueueTelemetry(eventType: string, payload: unknown): Promise<number | null> {
  return guardedWrite(
    () => qmInvoke<number>('offline_enqueue_telemetry', { eventType, payloadJson: JSON.stringify(payload) }),
    null,
    'enqueue_telemetry_failed',
    { eventType },
  );
}

export function getPendingTelemetry(limit = 50): Promise<TelemetryRow[]> {
  return guarded(
    async () => {
      const rows = await qmInvoke<TelemetryRow[]>('offline_get_pending_telemetry', { limit });
      return Array.isArray(rows) ? rows : [];
    },
    [],
    'get_pending_telemetry_failed',
    { limit },
  );
}

/** Answers whether the rows are now marked (false outside the shell and when the command fails). */
export function markTelemetrySynced(ids: readonly number[]): Promise<boolean> {
  return guardedDone('offline_mark_telemetry_synced', { ids }, 'mark_telemetry_synced_failed', { count: ids.length });
}

/** The open play session the shell keeps for the user, and the time since it was saved (null: the machine has restarted since). */
export interface StoredPlaySession {
  sessionJson: string;
  sinceSavedMs: number | null;
}

/** Stores the user's open play session (null: removes it); answers whether the shell took it. */
export function setPlaySession(sessionJson: string | null): Promise<boolean> {
  return guardedDone('offline_set_play_session', { sessionJson }, 'set_play_session_failed', { cleared: sessionJson === null });
}

export function getPlaySession(): Promise<StoredPlaySession | null> {
  return guarded(
    async () => {
      const answer = await qmInvoke<{ sessionJson?: unknown; sinceSavedMs?: unknown } | null>('offline_get_play_session');
      if (!answer || typeof answer.sessionJson !== 'string') return null;
      const since = answer.sinceSavedMs;
      // An elapsed time that is no count cannot be told from another boot.
      const sinceSavedMs = typeof since === 'number' && Number.isFinite(since) && since >= 0 ? since : null;
      return { sessionJson: answer.sessionJson, sinceSavedMs };
    },
    null,
    'get_play_session_failed',
    {},
  );
}
