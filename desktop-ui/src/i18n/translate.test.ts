import { describe, expect, it } from 'vitest';

import { EN } from './texts.en';
import { createTranslator, translate } from './translate';

function leaves(node: unknown, prefix = ''): string[] {
  return Object.entries(node as Record<string, unknown>).flatMap(([k, v]) =>
    typeof v === 'string' ? [`${prefix}${k}`] : leaves(v, `${prefix}${k}.`),
  );
}

describe('translate', () => {
  it.each([
    ['updater.versionReady', undefined, 'Version {version} is ready'],
    ['updater.versionReady', { version: '1.2.0' }, 'Version 1.2.0 is ready'],
    ['updater.versionReady', { other: 'x' }, 'Version {version} is ready'],
    ['updater.versionReady', { version: undefined }, 'Version {version} is ready'],
    ['session.create.participants.removeAria', { name: 'Ana', extra: 1 }, 'Remove Ana from participants'],
    ['no.such.key', { version: '1' }, 'no.such.key'],
    ['updater', undefined, 'updater'],
    ['updater.versionReady.deeper', undefined, 'updater.versionReady.deeper'],
    ['common.close', undefined, 'Close'],
  ])('%s with %j', (key, params, out) => expect(translate(key, params)).toBe(out));

  // Names every object has through its prototype are no languages either.
  it.each(['pl', 'constructor', 'toString', '__proto__', 'hasOwnProperty'])('falls back to English for the unknown language %j', (locale) => {
    expect(createTranslator(locale)('diagnostics.reportIssue')).toBe('Report this issue');
  });
});

describe('text table', () => {
  it('holds 873 texts in 25 groups, in their declared order', () => {
    expect(leaves(EN)).toHaveLength(873);
    expect(Object.keys(EN)).toEqual([
      'common', 'nav', 'auth', 'productScope', 'onboarding', 'session', 'heatmap', 'launch', 'api', 'telemetry',
      'friends', 'account', 'platforms', 'addGame', 'gameDetail', 'library', 'updater', 'app', 'calendar', 'shell',
      'discord', 'dashboard', 'launcher', 'notifications', 'diagnostics',
    ]);
  });

  it.each([
    ['common', 37], ['nav', 13], ['auth', 117], ['onboarding', 66], ['session', 198], ['account', 108],
    ['platforms', 53], ['library', 54], ['gameDetail', 51], ['shell', 11], ['diagnostics', 8],
  ])('group %s has %i texts', (group, n) => expect(leaves((EN as Record<string, unknown>)[group])).toHaveLength(n));

  it('uses only the known placeholder names, and every text is non-empty', () => {
    const names = new Set(
      'count total title detail name stores game minutes time tz id platform shown when min max hours days message current length username selected hint date host path confirm store visible weeks version'.split(' '),
    );
    for (const key of leaves(EN)) {
      const text = translate(key);
      expect(text.trim(), key).not.toBe('');
      for (const m of text.matchAll(/\{(\w+)\}/g)) expect(names.has(m[1]), `${key}: {${m[1]}}`).toBe(true);
    }
  });
});
