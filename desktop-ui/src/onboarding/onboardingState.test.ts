import { beforeEach, describe, expect, it } from 'vitest';

import { setCachedUser } from '../auth/userCache';
import { getOnboardingStep, setOnboardingStep, startOnboarding } from './onboardingState';

const cached = { id: 'cached', email: 'c@b.example', displayName: 'C', avatarUrl: null, createdAt: '2026-01-01T00:00:00Z', shareActivityScheduleWithFriends: true, activityTimezone: null };

beforeEach(() => localStorage.clear());

describe('onboarding step', () => {
  it.each([
    ['the given user', 'u1', true, 'quillmar.onboarding.step:u1'],
    ['the cached user when none is given', undefined, true, 'quillmar.onboarding.step:cached'],
    ['nobody without either', null, false, null],
  ])('belongs to %s', (_n, given, withCache, key) => {
    if (withCache) setCachedUser(cached);
    startOnboarding(given);
    expect(Object.keys(localStorage).filter((k) => k.startsWith('quillmar.onboarding'))).toEqual(key ? [key] : []);
    expect(getOnboardingStep(given)).toBe(key ? 'schedule' : null);
  });

  it('reads a value outside the five steps as none, and keeps each user apart', () => {
    localStorage.setItem('quillmar.onboarding.step:u1', 'Schedule');
    setOnboardingStep('friends', 'u2');
    expect(getOnboardingStep('u1')).toBeNull();
    expect(getOnboardingStep('u2')).toBe('friends');
  });
});
