// Wrappers of the shell's per-user offline store. They never pass a failure on: a failed command
// is logged and answered with a neutral value, and outside the shell nothing is called.
import { createLogger, isShellWebview, qmInvoke } from '../api/platform';

export interface LibraryEntry {
  userGameId: string;
  gameId: string;
  [member: string]: unknown;
}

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

async function guarded<T>(call: () => Promise<T>, neutral: T, event: string, context: Record<string, unknown>): Promise<T> {
  if (!isShellWebview()) return neutral;
  try {
    return await call();
  } catch {
    log.warn(event, context, OFFLINE_ERROR_CODE);
    return neutral;
  }
}

export function switchOfflineUser(userId: string | null): Promise<void> {
  return guarded(
    async () => void (await qmInvoke('offline_switch_user', { userId })),
    undefined,
    'switch_offline_user_failed',
    { hasUserId: !!userId },
  );
}

export async function setLibraryCache(entries: readonly LibraryEntry[]): Promise<void> {
  if (entries.length === 0) return;
  return guarded(
    async () => {
      const rows = entries.map((e) => ({ userGameId: String(e.userGameId), gameId: String(e.gameId), dataJson: JSON.stringify(e) }));
      await qmInvoke('offline_set_library', { entriesJson: JSON.stringify(rows) });
    },
    undefined,
    'set_library_cache_failed',
    { count: entries.length },
  );
}

export function getLibraryCache(): Promise<LibraryEntry[] | null> {
  return guarded(
    async () => {
      const texts = await qmInvoke<string[]>('offline_get_library');
      const entries = (Array.isArray(texts) ? texts : []).map((t) => JSON.parse(t) as LibraryEntry);
      return entries.length ? entries : null;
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
  return guarded(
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

export function markTelemetrySynced(ids: readonly number[]): Promise<void> {
  return guarded(
    async () => void (await qmInvoke('offline_mark_telemetry_synced', { ids })),
    undefined,
    'mark_telemetry_synced_failed',
    { count: ids.length },
  );
}
