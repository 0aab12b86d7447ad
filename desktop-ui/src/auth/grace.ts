// The seven days after the last successful authentication during which a user stays signed in
// without reaching the service.
import { LAST_AUTH_OK_KEY, readKey, removeKey, writeKey } from './storage';

export const OFFLINE_GRACE_MS = 604_800_000;

function lastAuthOk(): number | null {
  const raw = readKey(LAST_AUTH_OK_KEY);
  if (raw === null || !/^\s*\d+(\.\d+)?\s*$/.test(raw)) return null;
  const value = Number(raw);
  return Number.isFinite(value) && value > 0 ? value : null;
}

export function markLastAuthOk(): void {
  writeKey(LAST_AUTH_OK_KEY, String(Date.now()));
}

export function clearLastAuthOk(): void {
  removeKey(LAST_AUTH_OK_KEY);
}

export function isWithinOfflineGrace(): boolean {
  const at = lastAuthOk();
  return at === null || Date.now() - at < OFFLINE_GRACE_MS;
}

export function isOfflineGraceExpired(): boolean {
  const at = lastAuthOk();
  return at !== null && Date.now() - at >= OFFLINE_GRACE_MS;
}

/** A session from before this record existed starts its grace now. */
export function ensureLastAuthOkForExistingSession(hasTokens: boolean): void {
  if (hasTokens && lastAuthOk() === null) markLastAuthOk();
}
