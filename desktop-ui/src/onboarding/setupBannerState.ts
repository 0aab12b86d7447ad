// The dashboard setup banner's progress (local storage, per user) and its dismissal (session
// storage, per user).
import { readKey, writeKey } from '../auth/storage';
import { userScopedKey } from '../auth/userCache';

const progressKey = (userId: string) => userScopedKey('quillmar.dashboard-setup.progress', userId);
const dismissedKey = (userId: string) => userScopedKey('quillmar.dashboard-setup-banner.dismissed', userId);

/** 0 when missing or not a non-negative integer. */
export function getSetupBannerProgress(userId: string): number {
  const raw = readKey(progressKey(userId));
  if (raw === null || !/^\d+$/.test(raw.trim())) return 0;
  const value = Number(raw.trim());
  return Number.isSafeInteger(value) ? value : 0;
}

export function setSetupBannerProgress(userId: string, progress: number): void {
  writeKey(progressKey(userId), String(progress));
}

export function isSetupBannerDismissed(userId: string): boolean {
  return readKey(dismissedKey(userId), 'session') === '1';
}

export function dismissSetupBanner(userId: string): void {
  writeKey(dismissedKey(userId), '1', 'session');
}

/**
 * The banner's step: none (null) once progress reaches 3; 2 or 3 once a store is linked (2 while
 * the progress is below 2); else 1.
 */
export function setupBannerStep(progress: number, storeLinked: boolean): 1 | 2 | 3 | null {
  if (progress >= 3) return null;
  if (storeLinked) return progress < 2 ? 2 : 3;
  return 1;
}
