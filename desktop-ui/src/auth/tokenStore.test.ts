import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { installFakeShell, removeFakeShell, type FakeShell } from '../testing/fakeShell';

type Store = typeof import('./tokenStore');
let store: Store;
let shell: FakeShell;

beforeEach(async () => {
  vi.resetModules();
  localStorage.clear();
  shell = installFakeShell({ strict: true });
  store = await import('./tokenStore');
});

afterEach(() => removeFakeShell());

describe('token store', () => {
  it('writes the refresh token before the access token, then drops the legacy keys', async () => {
    localStorage.setItem('quillmar_token', 'old');
    await store.writeStoredTokens(' access-1 ', ' refresh-token-1 ');
    expect(shell.calls).toEqual([
      { cmd: 'auth_set_refresh_token', args: { token: 'refresh-token-1' } },
      { cmd: 'auth_set_token', args: { token: 'access-1' } },
    ]);
    expect(localStorage.getItem('quillmar_token')).toBeNull();
    expect([store.getToken(), store.getRefreshToken()]).toEqual(['access-1', 'refresh-token-1']);
  });

  it('without a refresh token it clears the stored one before writing the access token', async () => {
    await store.writeStoredTokens('access-1', '  ');
    expect(shell.commands()).toEqual(['auth_clear_refresh_token', 'auth_set_token']);
  });

  it('a failed write forgets everything, signs out and reports the shell text', async () => {
    shell.failing.set('auth_set_token', 'sealing failed');
    const invalidated = vi.fn();
    window.addEventListener(store.SESSION_INVALIDATED_EVENT, invalidated);
    await expect(store.writeStoredTokens('access-1', 'refresh-token-1')).rejects.toMatchObject({
      name: 'SecureTokenStorageError',
      message: 'sealing failed',
    });
    window.removeEventListener(store.SESSION_INVALIDATED_EVENT, invalidated);
    expect(invalidated).toHaveBeenCalledTimes(1);
    expect(shell.commands().slice(-2)).toEqual(['auth_clear_token', 'auth_clear_refresh_token']);
    expect(store.getToken()).toBeNull();
  });

  it('moves legacy tokens into the shell once and removes them from local storage', async () => {
    localStorage.setItem('quillmar_token', 'legacy-access');
    localStorage.setItem('quillmar_refresh_v1', 'legacy-refresh');
    await Promise.all([store.initAuthTokenStorage(), store.initAuthTokenStorage()]);
    expect(shell.tokens).toEqual({ access: 'legacy-access', refresh: 'legacy-refresh' });
    expect(localStorage.getItem('quillmar_token')).toBeNull();
    expect(localStorage.getItem('quillmar_refresh_v1')).toBeNull();
    expect(shell.commands().filter((c) => c === 'auth_get_token')).toHaveLength(1);
  });

  it('uses the legacy tokens unmoved when the shell cannot read its store', async () => {
    localStorage.setItem('quillmar_token', 'legacy-access');
    shell.failing.set('auth_get_token', 'locked');
    await store.initAuthTokenStorage();
    expect(store.getToken()).toBe('legacy-access');
    expect(localStorage.getItem('quillmar_token')).toBe('legacy-access');
    expect(shell.commands()).toEqual(['auth_get_token']);
  });

  it('ignores a refresh token stored without an access token', async () => {
    shell.tokens = { access: null, refresh: 'refresh-token-1' };
    await store.initAuthTokenStorage();
    expect([store.getToken(), store.getRefreshToken()]).toEqual([null, null]);
  });

  it('drops a legacy refresh token left without its access token once the shell has been read', async () => {
    localStorage.setItem('quillmar_refresh_v1', 'legacy-refresh');
    await store.initAuthTokenStorage();
    expect([store.getToken(), store.getRefreshToken()]).toEqual([null, null]);
    expect(localStorage.getItem('quillmar_refresh_v1')).toBeNull();
    expect(shell.commands()).toEqual(['auth_get_token', 'auth_get_refresh_token']);
  });

  it('an unforced clear within the grace keeps the tokens; a forced one removes them and the grace record', async () => {
    shell.tokens = { access: 'a', refresh: 'refresh-token-1' };
    localStorage.setItem('quillmar:last_auth_ok_v1', String(Date.now()));
    await store.initAuthTokenStorage();
    await store.clearStoredTokens();
    expect(shell.tokens.access).toBe('a');
    await store.clearStoredTokens({ force: true, notify: false });
    expect(shell.tokens).toEqual({ access: null, refresh: null });
    expect(localStorage.getItem('quillmar:last_auth_ok_v1')).toBeNull();
  });
});

describe('token expiry', () => {
  it.each([
    ['no payload', 'abc', true, true],
    ['payload without exp', `h.${btoa('{"sub":"x"}')}.s`, true, true],
    ['exp as text', `h.${btoa('{"exp":"9999999999"}')}.s`, true, true],
    ['far future, base64url', `h.${btoa('{"exp":9999999999,"n":"??>"}').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '')}.s`, false, false],
  ])('%s', async (_n, token, expiring, expired) => {
    const jwt = await import('./jwt');
    expect([jwt.isAccessTokenExpiring(token), jwt.isAccessTokenExpired(token)]).toEqual([expiring, expired]);
  });
});

describe('reload from the shell', () => {
  it('keeps the tokens readable while the new read runs', async () => {
    shell.tokens = { access: 'access-1', refresh: null };
    await store.initAuthTokenStorage();
    const reload = store.reloadTokensFromSecureStore();
    expect(store.getToken()).toBe('access-1');
    await expect(reload).resolves.toBe(true);
    expect(store.getToken()).toBe('access-1');
  });
});
