import { act, cleanup, render } from '@testing-library/react';
import { useEffect } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { flush, json, jwtExpiringIn, type FakeApi } from '../testing/fakeApi';
import { removeFakeShell, type FakeShell } from '../testing/fakeShell';
import { freshPage } from '../testing/freshPage';

const DAY = 86_400_000;
let shell: FakeShell;
let fake: FakeApi;
let auth: typeof import('./AuthState');
let gate: typeof import('../api');
// What the page root hands in to run after a sign-in and at sign-out (the launcher warm-up).
let hooks: { afterSignIn: ReturnType<typeof vi.fn<(userId: string) => unknown>>; afterSignOut: ReturnType<typeof vi.fn<() => void>> };

const userA = { id: 'userA', email: 'a@x.y', displayName: 'A', createdAt: '2026-01-01T00:00:00Z' };
const userB = { id: 'userB', email: 'b@x.y', displayName: 'B', createdAt: '2026-01-01T00:00:00Z' };

beforeEach(async () => {
  vi.useFakeTimers({ now: new Date('2026-12-16T10:00:00Z'), toFake: ['setTimeout', 'setInterval', 'clearTimeout', 'clearInterval', 'Date'] });
  ({ shell, fake } = freshPage());
  auth = await import('./AuthState');
  gate = await import('../api');
  (await import('./apiAuthHooks')).installApiAuthHooks();
  hooks = { afterSignIn: vi.fn(), afterSignOut: vi.fn() };
  (await import('./signInHooks')).setSignInHooks(hooks);
});

afterEach(async () => {
  cleanup();
  (await import('../offline/replay')).resetOfflineSyncForTest();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  removeFakeShell();
});

function mount(queryCache = { invalidateQueries: vi.fn(), clear: vi.fn() }) {
  const state: { current: import('./authTypes').AuthState | null } = { current: null };
  function Probe() {
    state.current = auth.useAuth();
    return null;
  }
  render(
    <auth.AuthProvider queryCache={queryCache}>
      <Probe />
    </auth.AuthProvider>,
  );
  return { state, queryCache };
}

// Long enough for two refreshes of three attempts each (start-up, then GET /auth/me).
async function settle() {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(30_000);
  });
}

describe('start-up bootstrap', () => {
  it.each([
    ['6 days ago: the cached user stays signed in', 6, 'userA'],
    ['8 days ago: signed out', 8, null],
  ])('last sign-in %s while the service is unreachable', async (_n, days, expectedUser) => {
    shell.tokens = { access: jwtExpiringIn(-60), refresh: 'refresh-token-1' };
    localStorage.setItem('quillmar:last_auth_ok_v1', String(Date.now() - days * DAY));
    localStorage.setItem('quillmar_user_cache', JSON.stringify(userA));
    fake.on('POST /auth/refresh', () => 'network-error');
    fake.on('GET /auth/me', () => 'network-error');
    const { state } = mount();
    await settle();
    expect(state.current!.user?.id ?? null).toBe(expectedUser);
    expect(state.current!.sessionReady).toBe(true);
    expect(state.current!.loading).toBe(false);
    expect(gate.isAuthSessionReady()).toBe(true);
    expect(shell.tokens.access !== null).toBe(expectedUser !== null);
  });

  it('a signed-in start switches the offline user and does not wait for the launcher warm-up', async () => {
    shell.tokens = { access: jwtExpiringIn(3600), refresh: 'refresh-token-1' };
    fake.on('GET /auth/me', () => json(200, userA));
    hooks.afterSignIn.mockReturnValue(new Promise<void>(() => undefined));
    const { state, queryCache } = mount();
    await settle();
    expect(state.current!.user).toMatchObject({ id: 'userA', shareActivityScheduleWithFriends: true, avatarUrl: null });
    expect(shell.calls).toContainEqual({ cmd: 'offline_switch_user', args: { userId: 'userA' } });
    expect(hooks.afterSignIn).toHaveBeenCalledWith('userA');
    expect(state.current!.sessionReady).toBe(true);
    expect(queryCache.invalidateQueries.mock.calls.map((c) => c[0].queryKey)).toEqual([['games'], ['friends'], ['sessions']]);
  });

  it('moves legacy tokens once when a session check below the provider loads the store first', async () => {
    localStorage.setItem('quillmar_token', jwtExpiringIn(3600));
    localStorage.setItem('quillmar_refresh_v1', 'legacy-refresh-1');
    fake.on('GET /auth/me', () => json(200, userA));
    const store = await import('./tokenStore');
    const records: { event: string }[] = [];
    (await import('../diagnostics/logger')).configureDiagnostics({ sink: (r) => void records.push(r) });
    // Like the frame's session keeper: a child whose effect runs before the provider's bootstrap.
    function Keeper() {
      useEffect(() => void store.initAuthTokenStorage(), []);
      return null;
    }
    const state: { current: import('./authTypes').AuthState | null } = { current: null };
    function Probe() {
      state.current = auth.useAuth();
      return null;
    }
    render(
      <auth.AuthProvider>
        <Keeper />
        <Probe />
      </auth.AuthProvider>,
    );
    await settle();
    expect(shell.commands().filter((c) => c === 'auth_get_token')).toHaveLength(1);
    expect(shell.commands().filter((c) => c === 'auth_set_token')).toHaveLength(1);
    expect(records.filter((r) => r.event === 'legacy_token_migrated_from_local_storage')).toHaveLength(1);
    expect(shell.tokens.refresh).toBe('legacy-refresh-1');
    expect(localStorage.getItem('quillmar_token')).toBeNull();
    expect(state.current!.user?.id).toBe('userA');
  });

  it('a cached user of the wrong shape is not shown', async () => {
    localStorage.setItem('quillmar_user_cache', JSON.stringify({ ...userA, shareActivityScheduleWithFriends: 'yes' }));
    const { state } = mount();
    expect(state.current!.user).toBeNull();
    await settle();
  });
});

describe('sign-in and sign-out', () => {
  it('a sign-in by another user removes the previous user\'s persisted cache and empties the page cache', async () => {
    localStorage.setItem('quillmar_user_cache', JSON.stringify(userA));
    localStorage.setItem('quillmar_query_cache:userA', '{}');
    shell.tokens = { access: jwtExpiringIn(3600), refresh: 'refresh-token-a' };
    fake.on('GET /auth/me', () => json(200, userA));
    fake.on('POST /auth/login', () => json(200, { access_token: jwtExpiringIn(3600), refresh_token: 'refresh-token-b', user: userB }));
    const { state, queryCache } = mount();
    await settle();
    await act(async () => {
      await state.current!.login('b@x.y', 'pw');
    });
    expect(state.current!.user?.id).toBe('userB');
    expect(localStorage.getItem('quillmar_query_cache:userA')).toBeNull();
    expect(queryCache.clear).toHaveBeenCalledTimes(1);
    expect(shell.tokens.refresh).toBe('refresh-token-b');
    expect(shell.calls).toContainEqual({ cmd: 'offline_switch_user', args: { userId: 'userB' } });
    expect(hooks.afterSignIn).toHaveBeenLastCalledWith('userB');
  });

  it('a sign-in answer without tokens is refused', async () => {
    fake.on('POST /auth/login', () => json(200, { accessToken: 'x', user: userB }));
    const { state } = mount();
    await settle();
    await expect(state.current!.login('b@x.y', 'pw')).rejects.toThrow('Sign-in response is missing session tokens');
  });

  it('sign-out removes the tokens, the cached user and the user cache, and the clean-up does not repeat', async () => {
    shell.tokens = { access: jwtExpiringIn(3600), refresh: 'refresh-token-1' };
    localStorage.setItem('quillmar_query_cache:userA', '{}');
    localStorage.setItem('quillmar_query_cache', '{}');
    fake.on('GET /auth/me', () => json(200, userA));
    const invalidated = vi.fn();
    window.addEventListener('quillmar:session-invalidated', invalidated);
    const { state } = mount();
    await settle();
    await act(async () => {
      await state.current!.logout();
    });
    await settle();
    window.removeEventListener('quillmar:session-invalidated', invalidated);
    expect(shell.tokens).toEqual({ access: null, refresh: null });
    expect(state.current!.user).toBeNull();
    expect(localStorage.getItem('quillmar_user_cache')).toBeNull();
    expect(localStorage.getItem('quillmar_query_cache:userA')).toBeNull();
    expect(localStorage.getItem('quillmar_query_cache')).toBeNull();
    expect(invalidated).not.toHaveBeenCalled();
    const switches = shell.calls.filter((c) => c.cmd === 'offline_switch_user').map((c) => c.args?.userId);
    expect(switches).toEqual(['userA', null]);
    expect(hooks.afterSignOut).toHaveBeenCalledTimes(1);
  });

  it('a refresh answered 401 runs the session-invalidated clean-up once, and the sign-in page says the session ended', async () => {
    shell.tokens = { access: jwtExpiringIn(3600), refresh: 'refresh-token-1' };
    fake.on('GET /auth/me', () => json(200, userA));
    fake.on('GET /games', () => json(401, {}));
    fake.on('POST /auth/refresh', () => json(401, {}));
    const { state } = mount();
    await settle();
    await act(async () => {
      await gate.api.get('/games').catch(() => undefined);
    });
    await settle();
    await flush();
    expect(state.current!.user).toBeNull();
    const switches = shell.calls.filter((c) => c.cmd === 'offline_switch_user').map((c) => c.args?.userId);
    expect(switches).toEqual(['userA', null]);
    expect(hooks.afterSignOut).toHaveBeenCalledTimes(1);
    expect((await import('./tokenStore')).consumeReauthMessage()).toBe('Your session ended. Sign in again to continue.');
  });
});

describe('an ended session tells the sign-in page why', () => {
  const ENDED = 'Your session ended. Sign in again to continue.';
  const reauthMessage = async () => (await import('./tokenStore')).consumeReauthMessage();

  it('GET /auth/me answered 401 at start-up, with nothing to renew the session with', async () => {
    shell.tokens = { access: jwtExpiringIn(3600), refresh: null };
    localStorage.setItem('quillmar_user_cache', JSON.stringify(userA));
    fake.on('GET /auth/me', () => json(401, {}));
    const { state } = mount();
    await settle();
    expect(state.current!.user).toBeNull();
    expect(await reauthMessage()).toBe(ENDED);
  });

  it('but not a sign-out the user chose', async () => {
    shell.tokens = { access: jwtExpiringIn(3600), refresh: 'refresh-token-1' };
    fake.on('GET /auth/me', () => json(200, userA));
    const { state } = mount();
    await settle();
    await act(async () => {
      await state.current!.logout();
    });
    expect(await reauthMessage()).toBeNull();
  });
});

describe('persisted query cache', () => {
  it('is kept per signed-in user and not written back after sign-out', async () => {
    shell.tokens = { access: jwtExpiringIn(3600), refresh: 'refresh-token-1' };
    fake.on('GET /auth/me', () => json(200, userA));
    let notify = () => undefined as void;
    const cache = {
      invalidateQueries: vi.fn(),
      clear: vi.fn(),
      snapshot: () => ({ queries: ['games'] }),
      restore: vi.fn(),
      subscribe: (l: () => void) => ((notify = l), () => undefined),
    };
    const { state } = mount(cache);
    await settle();
    notify();
    await settle();
    expect(JSON.parse(localStorage.getItem('quillmar_query_cache:userA')!).clientState).toEqual({ queries: ['games'] });

    notify();
    await act(async () => {
      await state.current!.logout();
    });
    await settle();
    expect(localStorage.getItem('quillmar_query_cache:userA')).toBeNull();
  });

  it('is saved once the cache has been still for a second, and every 5 s while it keeps changing', async () => {
    shell.tokens = { access: jwtExpiringIn(3600), refresh: 'refresh-token-1' };
    fake.on('GET /auth/me', () => json(200, userA));
    let notify = () => undefined as void;
    const snapshot = vi.fn(() => ({ queries: [] }));
    const cache = { invalidateQueries: vi.fn(), clear: vi.fn(), snapshot, restore: vi.fn(), subscribe: (l: () => void) => ((notify = l), () => undefined) };
    mount(cache);
    await settle();
    // A page's start changes its cache many times over (the save of a large library is slow).
    const changeEvery = async (ms: number, times: number) => {
      for (let i = 0; i < times; i++) {
        notify();
        await act(async () => void (await vi.advanceTimersByTimeAsync(ms)));
      }
    };
    await changeEvery(600, 3);
    expect(snapshot).not.toHaveBeenCalled();
    await act(async () => void (await vi.advanceTimersByTimeAsync(400)));
    expect(snapshot).toHaveBeenCalledTimes(1);
    await changeEvery(500, 24);
    expect(snapshot).toHaveBeenCalledTimes(3);
  });
});
