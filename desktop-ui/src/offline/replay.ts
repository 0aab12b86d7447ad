// Replays play-session events queued while the service was unreachable, in batches of 50, and
// keeps the sync status the account page shows.
import { api } from '../api';
import { heldBatchIds, holdBatch } from './heldBatch';
import {
  activeOfflineUser,
  getPendingTelemetry,
  getTelemetryQueueStatus,
  log,
  markTelemetrySynced,
  offlineUserReady,
  onOfflineUserSwitched,
  type TelemetryQueueStatus,
  type TelemetryRow,
} from './shellStore';

export const QUILLMAR_TELEMETRY_SYNCED = 'quillmar:telemetry-synced';
export const REPLAY_BATCH_SIZE = 50;
export const REPLAY_MAX_PASSES = 50;
export const REPLAY_INTERVAL_MS = 60_000;
const QUEUE_DEPTH_WARN = 100;
const OFFLINE_SYNC_CODE = 'QM-UI-OFFLINE-002';

export interface OfflineSyncStatus {
  syncing: boolean;
  pendingCount: number;
  oldestPendingAgeMs: number | null;
  lastAttemptAt: number | null;
  lastSuccessAt: number | null;
  lastError: string | null;
}

const INITIAL_STATUS: OfflineSyncStatus = {
  syncing: false,
  pendingCount: 0,
  oldestPendingAgeMs: null,
  lastAttemptAt: null,
  lastSuccessAt: null,
  lastError: null,
};

let status: OfflineSyncStatus = INITIAL_STATUS;
const listeners = new Set<(s: OfflineSyncStatus) => void>();
let started = false;
let running = false;
let firstDone = false;
let firstReplay: Promise<void> | null = null;
let timer: ReturnType<typeof setInterval> | null = null;
let stopUserWatch: (() => void) | null = null;

function updateStatus(changes: Partial<OfflineSyncStatus>): void {
  status = { ...status, ...changes };
  for (const l of listeners) l(status);
}

export function getOfflineSyncStatus(): OfflineSyncStatus {
  return status;
}

export function subscribeOfflineSyncStatus(listener: (s: OfflineSyncStatus) => void): () => void {
  listeners.add(listener);
  listener(status);
  return () => listeners.delete(listener);
}

export function dispatchQuillmarTelemetrySynced(count: number): void {
  if (count > 0) window.dispatchEvent(new CustomEvent(QUILLMAR_TELEMETRY_SYNCED, { detail: { processed: count } }));
}

export async function refreshQueueStatus(): Promise<TelemetryQueueStatus | null> {
  const s = await getTelemetryQueueStatus();
  if (s) {
    updateStatus({ pendingCount: s.pending, oldestPendingAgeMs: s.oldestPendingAgeMs });
    if (s.pending >= QUEUE_DEPTH_WARN) {
      log.warn('telemetry_queue_depth_high', { pendingDepth: s.pending, oldestPendingAgeMs: s.oldestPendingAgeMs }, OFFLINE_SYNC_CODE);
    }
  }
  return s;
}

interface BatchEvent {
  eventType: string;
  clientTimestamp: string;
  userGameId?: unknown;
  source?: unknown;
  sessionId?: unknown;
}

function toBatchEvent(row: TelemetryRow): BatchEvent | null {
  let payload: unknown;
  try {
    payload = JSON.parse(row.payloadJson);
  } catch {
    return null;
  }
  if (!payload || typeof payload !== 'object' || Array.isArray(payload)) return null;
  const p = payload as Record<string, unknown>;
  const event: BatchEvent = {
    eventType: row.eventType,
    clientTimestamp: typeof p.clientTimestamp === 'string' && p.clientTimestamp ? p.clientTimestamp : new Date(row.createdAt).toISOString(),
  };
  for (const key of ['userGameId', 'source', 'sessionId'] as const) {
    if (p[key] !== undefined && p[key] !== null && p[key] !== '') event[key] = p[key];
  }
  return event;
}

export function idempotencyKeyFor(rows: readonly TelemetryRow[]): string {
  return `offline-telemetry-batch-${rows.map((r) => r.id).join('-')}`;
}

// The rows stay pending when they cannot be marked; the same rows later go under the same key,
// which the service takes only once.
const MARK_FAILED = 'telemetry-mark-synced-failed';

/** Sends one batch and marks its rows synced: what the service processed, whether it went out and all were marked. */
async function sendTelemetryBatch(rows: readonly TelemetryRow[]): Promise<{ processed: number; sent: boolean; marked: boolean }> {
  const sendable: TelemetryRow[] = [];
  const events: BatchEvent[] = [];
  const unreadable: number[] = [];
  for (const row of rows) {
    const event = toBatchEvent(row);
    if (event) {
      sendable.push(row);
      events.push(event);
    } else {
      unreadable.push(row.id);
    }
  }
  let marked = true;
  // A row that can never be read would block every later replay: drop it from the queue.
  if (unreadable.length) {
    log.warn('telemetry_row_unreadable', { ids: unreadable, count: unreadable.length }, OFFLINE_SYNC_CODE);
    marked = await markTelemetrySynced(unreadable);
  }
  if (events.length === 0) return { processed: 0, sent: false, marked };
  const ids = sendable.map((r) => r.id);
  holdBatch(ids);
  // Play time goes out only with the session's token (after a forced sign-out it waits for the user).
  const res = await api.post<{ processed?: unknown }>(
    '/telemetry/play-sessions/batch',
    { events },
    { headers: { 'X-Idempotency-Key': idempotencyKeyFor(sendable) }, requireBearer: true },
  );
  const processed = typeof res.data?.processed === 'number' ? res.data.processed : 0;
  if (processed < events.length) log.warn('telemetry_batch_partial', { processed, sent: events.length });
  const sentMarked = await markTelemetrySynced(ids);
  if (sentMarked) holdBatch([]);
  return { processed, sent: true, marked: sentMarked && marked };
}

// The pending rows of the next batch: the held batch again while any of its rows are pending,
// else the oldest rows.
function nextBatch(pending: readonly TelemetryRow[]): readonly TelemetryRow[] {
  const held = new Set(heldBatchIds());
  if (held.size === 0) return pending;
  const again = pending.filter((r) => held.has(r.id));
  if (again.length === 0) holdBatch([]);
  return again.length ? again : pending;
}

export async function replayOfflineTelemetry(): Promise<void> {
  if (running) return;
  running = true;
  updateStatus({ syncing: true, lastAttemptAt: Date.now(), lastError: null });
  let before: TelemetryQueueStatus | null = null;
  let acked = 0;
  let processed = 0;
  try {
    before = await refreshQueueStatus();
    for (let pass = 0; pass < REPLAY_MAX_PASSES; pass++) {
      const rows = nextBatch(await getPendingTelemetry(REPLAY_BATCH_SIZE));
      if (rows.length === 0) {
        if (pass === 0) log.debug('telemetry_sync_idle', { pendingDepth: before?.pending ?? 0 });
        break;
      }
      if (pass === 0) {
        log.info('telemetry_sync_started', {
          pendingDepth: before?.pending ?? rows.length,
          batchSize: rows.length,
          oldestPendingAgeMs: before?.oldestPendingAgeMs ?? null,
        });
      }
      const batch = await sendTelemetryBatch(rows);
      processed += batch.processed;
      if (batch.sent) {
        updateStatus({ lastSuccessAt: Date.now() });
        dispatchQuillmarTelemetrySynced(rows.length);
      }
      // Rows that stay pending would come back in the very next pass: end the run here.
      if (!batch.marked) throw new Error(MARK_FAILED);
      acked += rows.length;
      const after = await refreshQueueStatus();
      if ((after?.pending ?? 0) === 0) break;
    }
    const final = await refreshQueueStatus();
    log.info('telemetry_sync_completed', {
      totalAcked: acked,
      apiProcessed: processed,
      pendingDepth: final?.pending ?? 0,
      oldestPendingAgeMs: final?.oldestPendingAgeMs ?? null,
    });
  } catch (e) {
    const message = e instanceof Error && e.message.trim() ? e.message : 'offline-sync-failed';
    const s = await refreshQueueStatus();
    updateStatus({ lastError: message });
    log.warn(
      'telemetry_replay_failed',
      { message, totalAcked: acked, pendingDepth: s?.pending ?? before?.pending ?? 0, oldestPendingAgeMs: s?.oldestPendingAgeMs ?? null },
      OFFLINE_SYNC_CODE,
    );
  } finally {
    running = false;
    updateStatus({ syncing: false });
    void refreshQueueStatus();
  }
}

function online(): boolean {
  return typeof navigator === 'undefined' || navigator.onLine !== false;
}

// Without a user the store has nothing to read: the loop waits for the switch.
const onOnline = () => {
  if (activeOfflineUser() !== null) void replayOfflineTelemetry();
};

function startFirstReplay(): Promise<void> {
  firstReplay ??= replayOfflineTelemetry().finally(() => {
    firstDone = true;
  });
  return firstReplay;
}

// Each user the page switches to gets its first replay right away.
function syncNewUser(): void {
  firstDone = false;
  firstReplay = null;
  void refreshQueueStatus();
  if (online()) void startFirstReplay();
  else firstDone = true;
}

export function startOfflineSync(): void {
  if (started) return;
  started = true;
  window.addEventListener('online', onOnline);
  stopUserWatch = onOfflineUserSwitched((userId) => {
    if (userId !== null) syncNewUser();
  });
  timer = setInterval(() => {
    if (activeOfflineUser() === null) return;
    void (async () => {
      const s = await refreshQueueStatus();
      if (online() && (s?.pending ?? 0) > 0) await replayOfflineTelemetry();
    })();
  }, REPLAY_INTERVAL_MS);
  if (activeOfflineUser() !== null) syncNewUser();
}

export async function ensureOfflineSynced(): Promise<void> {
  if (firstDone) return;
  if (firstReplay) return firstReplay;
  // Nothing can be waiting to go out before the page has an offline user.
  if (!(await offlineUserReady())) return;
  if (firstDone) return;
  return startFirstReplay();
}

/** A fresh page for tests: no loop, no replay, the initial status. */
export function resetOfflineSyncForTest(): void {
  if (timer) clearInterval(timer);
  timer = null;
  window.removeEventListener('online', onOnline);
  stopUserWatch?.();
  stopUserWatch = null;
  started = false;
  running = false;
  firstDone = false;
  firstReplay = null;
  status = INITIAL_STATUS;
  listeners.clear();
}
