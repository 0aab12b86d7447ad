import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { installFakeShell } from '../testing/fakeShell';

const shell = installFakeShell();

const { runOauthInAppWindow } = await import('./window');

const flush = () => new Promise<void>((r) => queueMicrotask(() => queueMicrotask(() => setTimeout(r, 0))));

describe('runOauthInAppWindow', () => {
  beforeEach(() => {
    shell.calls.length = 0;
    shell.unlistened.mockClear();
    shell.answer('open_oauth_window', () => null);
  });
  afterEach(() => vi.useRealTimers());

  it('listens before opening, labels the window and ends on its own payload only', async () => {
    vi.spyOn(Date, 'now').mockReturnValue(1700000000123);
    const wait = runOauthInAppWindow({ url: 'https://a.example/x', codeQueryParam: 'code', providerId: 'discord' });
    await flush();
    vi.mocked(Date.now).mockRestore();
    expect(shell.listenerCount('oauth-code')).toBe(1);
    expect(shell.calls).toEqual([
      { cmd: 'open_oauth_window', args: { url: 'https://a.example/x', windowLabel: 'oauth-discord-1700000000123', codeQueryParam: 'code', pkceVerifier: null } },
    ]);
    let settled = false;
    void wait.then(() => { settled = true; });
    shell.emit('oauth-code', { windowLabel: 'oauth-discord-1', code: 'other' });
    await flush();
    expect(settled).toBe(false);
    shell.emit('oauth-code', { windowLabel: 'oauth-discord-1700000000123', code: 'abc', pkceVerifier: '  ' });
    await expect(wait).resolves.toEqual({ code: 'abc' });
    expect(shell.listenerCount('oauth-code')).toBe(0);
    expect(shell.unlistened).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['x'.repeat(42), null],
    ['y'.repeat(86), 'y'.repeat(86)],
    [`  ${'z'.repeat(43)}  `, 'z'.repeat(43)],
  ])('sends verifier %# to the shell only when long enough', async (given, sent) => {
    const wait = runOauthInAppWindow({ url: 'https://a', codeQueryParam: 'code', providerId: 'discord', pkceVerifier: given });
    await flush();
    expect(shell.calls[0].args?.pkceVerifier).toBe(sent);
    shell.emit('oauth-code', { windowLabel: shell.lastArgs('open_oauth_window')?.windowLabel, code: 'c', pkceVerifier: 'v'.repeat(50) });
    await expect(wait).resolves.toEqual({ code: 'c', pkceVerifier: 'v'.repeat(50) });
  });

  it.each([
    ['steamLinked', 'steam', { code: '0', detail: 'steam_already_linked' }, 'This Steam account is already linked to another Quillmar user.'],
    ['steamLinked', 'steam', { code: '0' }, 'Steam sign-in did not complete. Try again.'],
    ['steamLinked', 'steam', { code: '0', detail: 'bad' }, 'Steam link failed. Try again from Settings → Stores.'],
    ['discordLinked', 'discord-link', { code: '0', detail: 'access_denied' }, 'Discord connection failed (access_denied).'],
    ['discordLinked', 'discord-link', { code: '0', detail: ' ' }, 'Discord connection did not complete. Try again.'],
  ])('a %s payload that is not "1" fails the wait (%#)', async (param, provider, payload, message) => {
    const wait = runOauthInAppWindow({ url: 'https://a', codeQueryParam: param, providerId: provider });
    await flush();
    shell.emit('oauth-code', { windowLabel: shell.lastArgs('open_oauth_window')?.windowLabel, ...payload });
    await expect(wait).rejects.toThrow(message);
    expect(shell.listenerCount('oauth-code')).toBe(0);
  });

  it('times out with "oauth_timeout" and stops listening', async () => {
    vi.useFakeTimers();
    const wait = runOauthInAppWindow({ url: 'https://a', codeQueryParam: 'code', providerId: 'discord', timeoutMs: 5000 });
    const caught = wait.catch((e: Error) => e.message);
    await vi.advanceTimersByTimeAsync(4999);
    expect(shell.listenerCount('oauth-code')).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(await caught).toBe('oauth_timeout');
    expect(shell.listenerCount('oauth-code')).toBe(0);
  });

  it('uses the 30-minute default time-out', async () => {
    vi.useFakeTimers();
    const caught = runOauthInAppWindow({ url: 'https://a', codeQueryParam: 'code', providerId: 'discord' }).catch((e: Error) => e.message);
    await vi.advanceTimersByTimeAsync(1799999);
    expect(shell.listenerCount('oauth-code')).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(await caught).toBe('oauth_timeout');
  });

  it('ends with the shell text when the window cannot open, and no time-out fires later', async () => {
    vi.useFakeTimers();
    shell.answer('open_oauth_window', () => { throw 'Only http(s) URLs are allowed.'; });
    const wait = runOauthInAppWindow({ url: 'ftp://a', codeQueryParam: 'code', providerId: 'discord', timeoutMs: 1000 });
    const caught = wait.catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(0);
    expect(await caught).toBe('Only http(s) URLs are allowed.');
    expect(shell.listenerCount('oauth-code')).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
  });
});
