import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, expect, it } from 'vitest';

import { translate } from '../../i18n/translate';
import { LibraryOnboardingBanner } from './OnboardingBanner';

const STEP = 'quillmar.onboarding.step:u1';
const DISMISSED = 'quillmar.hub-onboarding-banner.dismissed:u1';

afterEach(() => {
  cleanup();
  localStorage.clear();
});

it.each([
  ['games', false, true],
  ['done', false, false],
  [null, false, false],
  ['friends', true, false],
])('onboarding step %s, dismissed %s: shown %s', (step, dismissed, shown) => {
  if (step) localStorage.setItem(STEP, step);
  if (dismissed) localStorage.setItem(DISMISSED, '1');
  render(<LibraryOnboardingBanner userId="u1" />);
  expect(screen.queryByTestId('library-onboarding-banner') !== null).toBe(shown);
});

it.each([
  ['finishing', () => ['common.continue', 'common.continue', 'common.done']],
  ['dismissing', () => ['onboarding.banner.dismiss']],
])('%s stores the dismissal for the user and hides the banner', (_name, keys) => {
  localStorage.setItem(STEP, 'schedule');
  render(<LibraryOnboardingBanner userId="u1" />);
  expect(screen.getByText(translate('common.stepOf', { current: 1, total: 3 }))).toBeTruthy();
  for (const key of keys()) fireEvent.click(screen.getByRole('button', { name: translate(key) }));
  expect(localStorage.getItem(DISMISSED)).toBe('1');
  expect(screen.queryByTestId('library-onboarding-banner')).toBeNull();
});

it('Back returns to the previous step', () => {
  localStorage.setItem(STEP, 'games');
  render(<LibraryOnboardingBanner userId="u1" />);
  fireEvent.click(screen.getByRole('button', { name: translate('common.continue') }));
  expect(screen.getByText(translate('onboarding.banner.friends.title'))).toBeTruthy();
  fireEvent.click(screen.getByRole('button', { name: translate('common.back') }));
  expect(screen.getByText(translate('onboarding.banner.stores.title'))).toBeTruthy();
});
