// The per-user copy of the page's query cache in local storage, so a new page shows the last
// lists at once. A copy older than seven days, of another format or unreadable is dropped.
import { readKey, removeKey, writeKey } from './storage';
import { queryCacheStorageKey } from './userCache';

export const PERSISTED_QUERY_MAX_AGE_MS = 604_800_000;
const FORMAT = 1;

interface Persisted {
  format: number;
  savedAt: number;
  clientState: unknown;
}

export function savePersistedQueryCache(userId: string, clientState: unknown, now = Date.now()): void {
  const value: Persisted = { format: FORMAT, savedAt: now, clientState };
  let text: string;
  try {
    text = JSON.stringify(value);
  } catch {
    return; // A cache that cannot be written as JSON is not kept.
  }
  writeKey(queryCacheStorageKey(userId), text);
}

export function loadPersistedQueryCache(userId: string, now = Date.now()): unknown | null {
  const key = queryCacheStorageKey(userId);
  const raw = readKey(key);
  if (raw === null) return null;
  try {
    const value = JSON.parse(raw) as Partial<Persisted> | null;
    if (value && value.format === FORMAT && typeof value.savedAt === 'number' && now - value.savedAt < PERSISTED_QUERY_MAX_AGE_MS) {
      return value.clientState ?? null;
    }
  } catch {
    // Unreadable: dropped below.
  }
  removeKey(key);
  return null;
}
