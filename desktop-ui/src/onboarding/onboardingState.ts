// Where a user is in first-run setup, per user in local storage (it survives restarts), and the
// mark of a Discord sign-up whose onboarding the callback page starts. A step belongs to the user
// given, else to the cached user; without either nothing is stored and nothing read.
import { readKey, writeKey } from '../auth/storage';
import { getCachedUser, userScopedKey } from '../auth/userCache';

/** Session storage: a Discord sign-up under way, whose onboarding the callback page starts. */
export const PENDING_ONBOARDING_STORAGE_KEY = 'quillmar:pendingOnboarding';

export type OnboardingStep = 'schedule' | 'games' | 'discord' | 'friends' | 'done';

/** The steps during which the wizard is shown. */
export const ACTIVE_STEPS: readonly OnboardingStep[] = ['schedule', 'games', 'discord', 'friends'];
const STEPS: readonly string[] = [...ACTIVE_STEPS, 'done'];

const userOf = (userId?: string | null) => userId || getCachedUser()?.id || null;
const stepKey = (userId: string) => userScopedKey('quillmar.onboarding.step', userId);

export function getOnboardingStep(userId?: string | null): OnboardingStep | null {
  const id = userOf(userId);
  const v = id ? readKey(stepKey(id)) : null;
  return v !== null && STEPS.includes(v) ? (v as OnboardingStep) : null;
}

export function setOnboardingStep(step: OnboardingStep, userId?: string | null): void {
  const id = userOf(userId);
  if (id) writeKey(stepKey(id), step);
}

export function startOnboarding(userId?: string | null): void {
  setOnboardingStep('schedule', userId);
}

export function completeOnboarding(userId?: string | null): void {
  setOnboardingStep('done', userId);
}

export function isOnboardingActive(step: OnboardingStep | null): boolean {
  return step !== null && ACTIVE_STEPS.includes(step);
}

