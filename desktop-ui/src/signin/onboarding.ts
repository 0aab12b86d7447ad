import { userScopedKey } from '../auth/userCache';

export const PENDING_ONBOARDING_STORAGE_KEY = 'quillmar:pendingOnboarding';

export type OnboardingStep = 'schedule' | 'games' | 'discord' | 'friends' | 'done';
const STEPS: readonly string[] = ['schedule', 'games', 'discord', 'friends', 'done'];

/** Where a user's first-run step is kept in local storage. */
export const onboardingStepKey = (userId: string) => userScopedKey('quillmar.onboarding.step', userId);

export function startOnboarding(userId: string | null | undefined): void {
  if (!userId) return;
  try { localStorage.setItem(onboardingStepKey(userId), 'schedule'); } catch { /* storage blocked */ }
}

export function getOnboardingStep(userId: string | null | undefined): OnboardingStep | null {
  if (!userId) return null;
  try {
    const v = localStorage.getItem(onboardingStepKey(userId));
    return v !== null && STEPS.includes(v) ? (v as OnboardingStep) : null;
  } catch {
    return null;
  }
}

function session(op: (s: Storage) => string | null | void): string | null {
  try { return op(sessionStorage) ?? null; } catch { return null; }
}
export const sessionGet = (k: string) => session((s) => s.getItem(k));
export const sessionSet = (k: string, v: string) => void session((s) => s.setItem(k, v));
export const sessionRemove = (k: string) => void session((s) => s.removeItem(k));
