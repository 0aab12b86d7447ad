import { describe, expect, it } from 'vitest';

import { internalReturnPath, logFileSizeText, toggleReminderOffset } from './accountRules';

describe('toggleReminderOffset', () => {
  it.each([
    [[60], 1440, [1440, 60]],
    [[15], 60, [60, 15]],
    [[1440, 60, 15], 60, [1440, 15]],
    [[60], 60, [60]],
    [[15], 15, [60]],
    [[], 15, [15]],
  ])('%j toggling %i -> %j', (current, minutes, expected) => {
    expect(toggleReminderOffset(current, minutes)).toEqual(expected);
  });
});

describe('logFileSizeText', () => {
  it.each([
    [0, '1 KB'],
    [100, '1 KB'],
    [1535, '1 KB'],
    [1536, '2 KB'],
    [10 * 1024 * 1024, '10240 KB'],
  ])('%i bytes -> %s', (bytes, text) => {
    expect(logFileSizeText(bytes)).toBe(text);
  });
});

describe('internalReturnPath', () => {
  const ORIGIN = 'https://quillmar.localhost';
  it.each([
    ['/account/', '/account/'],
    ['/sessions/new/?gameId=1#x', '/sessions/new/?gameId=1#x'],
    ['//evil.example/account/', null],
    ['/\\evil.example/', null],
    ['https://evil.example/account/', null],
    ['javascript:alert(1)', null],
    ['account/', null],
    ['', null],
    [null, null],
  ])('%s -> %s', (stored, expected) => {
    expect(internalReturnPath(stored, ORIGIN)).toBe(expected);
  });
});
