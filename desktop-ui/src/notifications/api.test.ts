import { describe, expect, it } from 'vitest';

import { notificationTargetPath, unreadBadgeText } from './api';

describe('unreadBadgeText', () => {
  it.each([
    [0, null],
    [-1, null],
    [1, '1'],
    [99, '99'],
    [100, '99+'],
    [5000, '99+'],
  ])('%i -> %s', (count, text) => {
    expect(unreadBadgeText(count)).toBe(text);
  });
});

describe('notificationTargetPath', () => {
  it.each([
    ['/sessions/abc', '/sessions/abc/'],
    ['https://quillmar.app/friends/?tab=requests#x', '/friends/'],
    ['sessions', '/sessions/'],
    // Only the path is followed, on the app's own origin.
    ['//evil.example/account', '/account/'],
    ['https://quillmar.app//evil.example/x', '/evil.example/x/'],
    ['/a/..//evil.example', '/evil.example/'],
    ['http://[bad', '/sessions/'],
  ])('%s -> %s', (url, path) => {
    expect(notificationTargetPath(url)).toBe(path);
  });
});
