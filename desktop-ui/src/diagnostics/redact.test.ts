import { describe, expect, it } from 'vitest';

import { redactText, redactValue, shortenPath, shortenPathMembers } from './redact';

const JWT = 'eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl';

describe('sensitive keys', () => {
  it.each([
    ['code', true],
    ['email', true],
    ['displayName', true],
    ['Token', true],
    ['ACCESS_TOKEN', true],
    ['set-cookie', true],
    ['tokenCount', false],
    ['myToken', false],
    ['name', false],
  ])('member %j redacted: %j', (key, redacted) => {
    const out = redactValue({ [key]: 'plain value' }) as Record<string, unknown>;
    expect(out[key] === '[REDACTED]').toBe(redacted);
  });

  it('redacts every name of the sensitive-key table, in any letter case', () => {
    const names = [
      'password', 'passwd', 'token', 'accessToken', 'access_token', 'refreshToken', 'refresh_token', 'authorization',
      'cookie', 'set-cookie', 'secret', 'apiKey', 'api_key', 'client_secret', 'code', 'sessionId', 'session_id', 'email',
      'displayName', 'userId', 'user_id', 'connectionString', 'database_url',
    ];
    for (const name of names) {
      for (const variant of [name, name.toUpperCase(), name.toLowerCase()]) {
        expect((redactValue({ [variant]: 42 }) as Record<string, unknown>)[variant], variant).toBe('[REDACTED]');
      }
      // Only the whole name counts.
      expect((redactValue({ [`${name}X`]: 42 }) as Record<string, unknown>)[`${name}X`], `${name}X`).toBe(42);
    }
  });

  it('redacts a sensitive key whatever its value, and keeps member order', () => {
    expect(redactValue({ z: 1, code: { nested: true }, a: null, b: undefined, ok: false })).toEqual({
      z: 1,
      code: '[REDACTED]',
      a: null,
      b: undefined,
      ok: false,
    });
    expect(Object.keys(redactValue({ z: 1, a: 2 }) as object)).toEqual(['z', 'a']);
  });
});

describe('text patterns', () => {
  it.each([
    ['header bearer abc.DEF_~+/=-123 end', 'header Bearer [REDACTED] end'],
    ['BEARER xyz', 'Bearer [REDACTED]'],
    ['auth basic dXNlcjpwdw== ok', 'auth Basic [REDACTED] ok'],
    [`jwt ${JWT} here`, 'jwt [REDACTED] here'],
    ['eyJshort.a.b stays', 'eyJshort.a.b stays'],
    ['mail jane.doe+x@mail.example.org now', 'mail [REDACTED] now'],
    ['not@mail', 'not@mail'],
    ['url?password=hunter2&x=1', '[REDACTED]'],
    ['has Refresh_Token inside', '[REDACTED]'],
    ['nothing to hide', 'nothing to hide'],
  ])('%j -> %j', (input, out) => expect(redactText(input)).toBe(out));

  it('applies to texts inside arrays and nested objects', () => {
    expect(redactValue({ list: ['a@b.example', 1], deep: { msg: 'Bearer t0k' } })).toEqual({
      list: ['[REDACTED]', 1],
      deep: { msg: 'Bearer [REDACTED]' },
    });
  });

  it('turns other values into text', () => {
    expect(redactValue({ n: 10n, f: Symbol.for('s') })).toEqual({ n: '10', f: 'Symbol(s)' });
  });
});

describe('depth limit', () => {
  it('redacts eight levels below the context and replaces the ninth', () => {
    // ten levels: {l1: {l2: ... {l10: {leaf}}}}
    let ctx: Record<string, unknown> = { leaf: 'a@b.example' };
    for (let i = 10; i >= 1; i--) ctx = { [`l${i}`]: ctx };
    let node = redactValue(ctx) as Record<string, unknown>;
    for (let i = 1; i <= 8; i++) node = node[`l${i}`] as Record<string, unknown>;
    // node is the value eight levels below the context: still an object, redacted normally
    expect(node).toEqual({ l9: '[MAX_DEPTH]' });
  });
});

describe('path shortening', () => {
  it.each([
    ['C:\\Games\\Studio\\Title\\bin\\game.exe', '…/Title/bin/game.exe'],
    ['C:\\Games\\game.exe', 'C:\\Games\\game.exe'],
    ['  a/b/c  ', 'a/b/c'],
    ['/users/me/notification-preferences', '…/users/me/notification-preferences'],
    ['/users/me/a/b', '…/me/a/b'],
    ['/auth/me', '/auth/me'],
    ['   ', ''],
  ])('%j -> %j', (input, out) => expect(shortenPath(input)).toBe(out));

  it('shortens only top-level text members named like a path', () => {
    const long = 'D:\\a\\b\\c\\d\\e.exe';
    expect(
      shortenPathMembers({
        exePath: long,
        path: long,
        executable: long,
        paths: [long],
        nested: { path: long },
        other: long,
      }),
    ).toEqual({
      exePath: '…/c/d/e.exe',
      path: '…/c/d/e.exe',
      executable: '…/c/d/e.exe',
      paths: [long],
      nested: { path: long },
      other: long,
    });
  });
});
