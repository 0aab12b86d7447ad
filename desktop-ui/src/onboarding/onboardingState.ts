// Where a user is in first-run setup, per user in local storage (it survives restarts), and the
// dashboard setup banner's progress and dismissal.
import { getCachedUser, userScopedKey } from '../auth/userCache';
import { getOnboardingStep as readStep, onboardingStepKey, startOnboarding as start, type OnboardingStep } from '../signin/onboarding';

const BANNER_PROGRESS_BASE = 'quillmar.dashboard-setup.progress:';
const BANNER_DISMISSED_BASE = 'quillmar.dashboard-setup-banner.dismissed';

/** The steps during which the wizard is shown. */
export const ACTIVE_STEPS: readonly OnboardingStep[] = ['schedule', 'games', 'discord', 'friends'];

const userOf = (userId?: string | null) => userId || getCachedUser()?.id || null;

function storage(kind: 'local' | 'session'): Storage | null {
  try {
    return kind === 'local' ? window.localStorage : window.sessionStorage;
  } catch {
    return null;
  }
}

function write(kind: 'local' | 'session', key: string, value: string): void {
  try {
    storage(kind)?.setItem(key, value);
  } catch {
    /* storage full or blocked: the step just is not remembered */
  }
}

function read(kind: 'local' | 'session', key: string): string | null {
  try {
    return storage(kind)?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function getOnboardingStep(userId?: string | null): OnboardingStep | null {
  return readStep(userOf(userId));
}

export function startOnboarding(userId?: string | null): void {
  start(userOf(userId));
}

export function setOnboardingStep(step: OnboardingStep, userId?: string | null): void {
  const id = userOf(userId);
  if (id) write('local', onboardingStepKey(id), step);
}

export function completeOnboarding(userId?: string | null): void {
  setOnboardingStep('done', userId);
}

export function isOnboardingActive(step: OnboardingStep | null): boolean {
  return step !== null && ACTIVE_STEPS.includes(step);
}

/** 0 when missing or not a non-negative integer. */
export function getSetupBannerProgress(userId: string): number {
  const raw = read('local', `${BANNER_PROGRESS_BASE}${userId}`);
  if (raw === null || !/^\d+$/.test(raw.trim())) return 0;
  const value = Number(raw.trim());
  return Number.isSafeInteger(value) ? value : 0;
}

export function setSetupBannerProgress(userId: string, progress: number): void {
  write('local', `${BANNER_PROGRESS_BASE}${userId}`, String(progress));
}

export function isSetupBannerDismissed(userId: string): boolean {
  return read('session', userScopedKey(BANNER_DISMISSED_BASE, userId)) === '1';
}

export function dismissSetupBanner(userId: string): void {
  write('session', userScopedKey(BANNER_DISMISSED_BASE, userId), '1');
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
