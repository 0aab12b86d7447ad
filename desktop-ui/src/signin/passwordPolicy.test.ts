import { describe, expect, it } from 'vitest';

import { getPasswordCriteria, getPasswordStrengthScore, passwordMeetsPolicy, passwordStrengthLabel } from './passwordPolicy';

const met = (pw: string) => getPasswordCriteria(pw).filter((c) => c.met).map((c) => c.id);

describe('password policy', () => {
  it.each([
    // password, passes, score, criteria met
    ['', false, 0, ['noSpaces']],
    ['Abcdefgh1!', true, 4, ['length', 'noSpaces', 'lower', 'upper', 'digit', 'special']],
    ['abcdefgh1!', false, 3, ['length', 'noSpaces', 'lower', 'digit', 'special']],
    ['Ab 1!x', false, 2, ['lower', 'upper', 'digit', 'special']],
    // "_" is a word character, so it is not special.
    ['Abcdefgh1_', false, 3, ['length', 'noSpaces', 'lower', 'upper', 'digit']],
    ['Abcdefgh1_-', true, 4, ['length', 'noSpaces', 'lower', 'upper', 'digit', 'special']],
    [`Ab1!${'x'.repeat(125)}`, false, 3, ['noSpaces', 'lower', 'upper', 'digit', 'special']],
    [`Ab1!${'x'.repeat(124)}`, true, 4, ['length', 'noSpaces', 'lower', 'upper', 'digit', 'special']],
    ['abc', false, 1, ['noSpaces', 'lower']],
    // Seven characters, ten UTF-16 units: too short for the policy as for the length criterion.
    ['Ab1!😀😀😀', false, 3, ['noSpaces', 'lower', 'upper', 'digit', 'special']],
    [`Ab1!${'😀'.repeat(6)}`, true, 4, ['length', 'noSpaces', 'lower', 'upper', 'digit', 'special']],
  ])('%j', (pw, passes, score, criteria) => {
    expect(passwordMeetsPolicy(pw)).toBe(passes);
    expect(getPasswordStrengthScore(pw)).toBe(score);
    expect(met(pw)).toEqual(criteria);
  });

  it('fills the length bounds into its label and names the strength levels', () => {
    expect(getPasswordCriteria('')[0].label).toBe('10-128 characters');
    expect([0, 1, 2, 3, 4].map((s) => passwordStrengthLabel(s as 0))).toEqual(['Empty', 'Weak', 'Fair', 'Good', 'Strong']);
  });
});
