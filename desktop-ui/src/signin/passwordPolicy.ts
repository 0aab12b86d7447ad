import '../i18n/texts/auth';
import { translate as t } from '../i18n/translate';

export const AUTH_PASSWORD_MIN_LENGTH = 10;
export const AUTH_PASSWORD_MAX_LENGTH = 128;
// "Special" means a non-word character, so "_" does not count as one. Lengths count characters
// (code points), as the length criterion does, not UTF-16 units.
export const AUTH_PASSWORD_REGEX = /^(?=.*[a-z])(?=.*[A-Z])(?=.*\d)(?=.*[^A-Za-z0-9_])\S{10,128}$/u;

export type PasswordCriterionId = 'length' | 'noSpaces' | 'lower' | 'upper' | 'digit' | 'special';
export type PasswordCriterion = { id: PasswordCriterionId; met: boolean; label: string };

export function passwordMeetsPolicy(pw: string): boolean {
  return AUTH_PASSWORD_REGEX.test(pw);
}

export function getPasswordCriteria(pw: string): PasswordCriterion[] {
  const len = [...pw].length;
  return [
    { id: 'length', met: len >= AUTH_PASSWORD_MIN_LENGTH && len <= AUTH_PASSWORD_MAX_LENGTH, label: t('auth.passwordCriteria.length', { min: AUTH_PASSWORD_MIN_LENGTH, max: AUTH_PASSWORD_MAX_LENGTH }) },
    { id: 'noSpaces', met: !/\s/.test(pw), label: t('auth.passwordCriteria.noSpaces') },
    { id: 'lower', met: /[a-z]/.test(pw), label: t('auth.passwordCriteria.lower') },
    { id: 'upper', met: /[A-Z]/.test(pw), label: t('auth.passwordCriteria.upper') },
    { id: 'digit', met: /\d/.test(pw), label: t('auth.passwordCriteria.digit') },
    { id: 'special', met: /[^A-Za-z0-9_]/.test(pw), label: t('auth.passwordCriteria.special') },
  ];
}

export type PasswordStrength = 0 | 1 | 2 | 3 | 4;

export function getPasswordStrengthScore(pw: string): PasswordStrength {
  if (pw === '') return 0;
  const met = getPasswordCriteria(pw).filter((c) => c.met).length;
  if (met <= 2) return 1;
  if (met <= 4) return 2;
  if (met === 5) return 3;
  return passwordMeetsPolicy(pw) ? 4 : 3;
}

const LABELS = ['Empty', 'Weak', 'Fair', 'Good', 'Strong'] as const;
export function passwordStrengthLabel(score: PasswordStrength): string {
  return t(`auth.passwordStrength.${LABELS[score].toLowerCase()}`);
}
