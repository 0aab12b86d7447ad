// The batch of queued rows whose answer never came (a failed or timed-out request, or rows the
// shell could not mark sent). The service may have taken it, so it goes out again exactly as it
// was, under the same key, before any row queued since. Kept per user in the page's storage, so
// the next run finds it also after a reload or a new sign-in.
import { activeOfflineUser } from './shellStore';

const HELD_BATCH_KEY = 'quillmar:telemetry-held-batch';

function storageKey(): string | null {
  const user = activeOfflineUser();
  return user === null ? null : `${HELD_BATCH_KEY}:${user}`;
}

export function heldBatchIds(): number[] {
  const key = storageKey();
  if (key === null) return [];
  try {
    const ids: unknown = JSON.parse(window.localStorage.getItem(key) ?? '[]');
    return Array.isArray(ids) ? ids.filter((id): id is number => Number.isSafeInteger(id)) : [];
  } catch {
    return [];
  }
}

/** Holds these row ids until they are confirmed; an empty list lets go. */
export function holdBatch(ids: readonly number[]): void {
  const key = storageKey();
  if (key === null) return;
  try {
    if (ids.length === 0) window.localStorage.removeItem(key);
    else window.localStorage.setItem(key, JSON.stringify(ids));
  } catch {
    // Without storage the rows still go again, under a key of the rows that form the next batch.
  }
}
