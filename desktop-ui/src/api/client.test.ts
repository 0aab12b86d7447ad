import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { HttpError } from './http';
import { flush, json, jwtExpiringIn, type FakeApi } from '../testing/fakeApi';
import { removeFakeShell, type FakeShell } from '../testing/fakeShell';
import { freshPage } from '../testing/freshPage';

type ApiModule = typeof import('./index');
type StoreModule = typeof import('../auth/tokenStore');

let m: ApiModule;
let store: StoreModule;
let shell: FakeShell;
let fake: FakeApi;

beforeEach(async () => {
  vi.useFakeTimers({ now: new Date('2026-12-16T10:00:00Z') });
  ({ shell, fake } = freshPage());
  m = await import('./index');
  // The page root installs the bearer and 401 hooks; these tests stand in for it.
  (await import('../auth/apiAuthHooks')).installApiAuthHooks();
  store = await import('../auth/tokenStore');
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  removeFakeShell();
});

const fresh = () => jwtExpiringIn(3600);

describe('session-ready gate', () => {
  it('holds protected requests until the gate opens, and lets sign-in and /auth/me through', async () => {
    shell.tokens = { access: fresh(), refresh: 'refresh-token-long' };
    fake.on('GET /games', () => json(200, []));
    fake.on('POST /auth/login', () => json(200, {}));
    fake.on('GET /auth/me', () => json(200, { id: 'u1' }));

    const games = m.api.get('/games');
    const login = m.api.post('/auth/login', { email: 'a@b.c', password: 'pw' });
    const me = m.api.get('/auth/me');
    await vi.advanceTimersByTimeAsync(50);

    expect(fake.count('GET /games')).toBe(0);
    expect(fake.count('POST /auth/login')).toBe(1);
    expect(fake.seen.find((r) => r.url.pathname === '/auth/login')!.headers.Authorization).toBeUndefined();
    expect(fake.seen.find((r) => r.url.pathname === '/auth/me')!.headers.Authorization).toBe(`Bearer ${shell.tokens.access}`);
    await Promise.all([login, me]);

    m.markAuthSessionReady();
    await games;
    expect(fake.count('GET /games')).toBe(1);
    expect(m.isAuthSessionReady()).toBe(true);
  });

  it('sends a request without a token when none is stored', async () => {
    m.markAuthSessionReady();
    fake.on('GET /platforms/status', () => json(200, []));
    await m.api.get('/platforms/status');
    expect(fake.seen[0].headers.Authorization).toBeUndefined();
  });

  it('puts the token only on requests to the service origin', async () => {
    m.markAuthSessionReady();
    shell.tokens = { access: fresh(), refresh: 'refresh-token-long' };
    fake.on('GET /elsewhere', () => json(200, {}));
    fake.on('GET /games', () => json(200, []));
    await m.api.get('https://evil.example/elsewhere');
    await m.api.get(`${m.getApiBaseUrl()}/games`);
    expect(fake.seen.map((r) => [r.url.origin, r.headers.Authorization ?? null])).toEqual([
      ['https://evil.example', null],
      [new URL(m.getApiBaseUrl()).origin, `Bearer ${shell.tokens.access}`],
    ]);
  });
});

describe('401 and refresh', () => {
  beforeEach(() => {
    shell.tokens = { access: fresh(), refresh: 'refresh-token-long' };
  });

  it('two simultaneous 401s make one refresh and two re-sends with the new token', async () => {
    m.markAuthSessionReady();
    const newAccess = jwtExpiringIn(7200);
    let gamesCalls = 0;
    fake.on('GET /games', (req) => (req.headers.Authorization === `Bearer ${newAccess}` ? json(200, []) : (gamesCalls++, json(401, {}))));
    fake.on('GET /friends', (req) => (req.headers.Authorization === `Bearer ${newAccess}` ? json(200, {}) : json(401, {})));
    fake.on('POST /auth/refresh', () => json(200, { accessToken: newAccess, refreshToken: 'refresh-token-next' }));

    const [a, b] = await Promise.all([m.api.get('/games'), m.api.get('/friends')]);
    expect([a.status, b.status]).toEqual([200, 200]);
    expect(fake.count('POST /auth/refresh')).toBe(1);
    expect(fake.count('GET /games')).toBe(2);
    expect(fake.count('GET /friends')).toBe(2);
    expect(gamesCalls).toBe(1);
    expect(shell.tokens).toEqual({ access: newAccess, refresh: 'refresh-token-next' });
  });

  it('a 401 on the re-sent request reaches the caller and is not sent a third time', async () => {
    m.markAuthSessionReady();
    fake.on('GET /games', () => json(401, { message: 'nope' }));
    fake.on('POST /auth/refresh', () => json(200, { accessToken: jwtExpiringIn(7200), refreshToken: 'refresh-token-next' }));
    await expect(m.api.get('/games')).rejects.toMatchObject({ response: { status: 401 } });
    expect(fake.count('GET /games')).toBe(2);
  });

  it('a refresh answered 401 signs out once and is not retried', async () => {
    m.markAuthSessionReady();
    const invalidated = vi.fn();
    window.addEventListener(store.SESSION_INVALIDATED_EVENT, invalidated);
    fake.on('GET /games', () => json(401, {}));
    fake.on('GET /friends', () => json(401, {}));
    fake.on('POST /auth/refresh', () => json(401, {}));

    const results = await Promise.allSettled([m.api.get('/games'), m.api.get('/friends')]);
    window.removeEventListener(store.SESSION_INVALIDATED_EVENT, invalidated);
    expect(results.map((r) => r.status)).toEqual(['rejected', 'rejected']);
    for (const r of results) expect(m.isAuthFailure((r as PromiseRejectedResult).reason)).toBe(true);
    expect(fake.count('POST /auth/refresh')).toBe(1);
    expect(invalidated).toHaveBeenCalledTimes(1);
    expect(shell.tokens).toEqual({ access: null, refresh: null });
  });

  it('a refresh that cannot reach the service tries three times, keeps the tokens and marks the 401 transient', async () => {
    m.markAuthSessionReady();
    const before = { ...shell.tokens };
    const times: number[] = [];
    fake.on('GET /games', () => json(401, {}));
    fake.on('POST /auth/refresh', () => (times.push(Date.now()), json(503, {})));

    const call = m.api.get('/games').catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(1499);
    expect(times).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(times).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(4000);
    const error = await call;
    expect(times.map((t) => t - times[0])).toEqual([0, 1500, 5500]);
    expect(error).toMatchObject({ qmAuthTransient: true, response: { status: 401 } });
    expect(m.isAuthFailure(error)).toBe(false);
    expect(m.isUnreachableOrTransientMeError(error)).toBe(true);
    expect(shell.tokens).toEqual(before);
  });

  it.each([
    ['299 s left: refreshed first', 299, 1],
    ['301 s left: sent as it is', 301, 0],
  ])('an access token with %s', async (_name, secondsLeft, refreshes) => {
    shell.tokens.access = jwtExpiringIn(secondsLeft);
    m.markAuthSessionReady();
    fake.on('POST /auth/refresh', () => json(200, { accessToken: fresh(), refreshToken: 'refresh-token-next' }));
    fake.on('GET /games', () => json(200, []));
    await m.api.get('/games');
    expect(fake.count('POST /auth/refresh')).toBe(refreshes);
  });

  it('a refresh whose new tokens the shell cannot store signs out and hands the 401 to the caller', async () => {
    m.markAuthSessionReady();
    const invalidated = vi.fn();
    window.addEventListener(store.SESSION_INVALIDATED_EVENT, invalidated);
    fake.on('GET /games', () => json(401, { message: 'expired' }));
    fake.on('POST /auth/refresh', () => json(200, { accessToken: fresh(), refreshToken: 'refresh-token-next' }));
    shell.failing.set('auth_set_token', 'sealing failed');
    const error = await m.api.get('/games').catch((e: unknown) => e);
    window.removeEventListener(store.SESSION_INVALIDATED_EVENT, invalidated);
    expect(error).toMatchObject({ response: { status: 401 } });
    expect(m.isAuthFailure(error)).toBe(true);
    expect(fake.count('POST /auth/refresh')).toBe(1);
    expect(fake.count('GET /games')).toBe(1);
    expect(invalidated).toHaveBeenCalledTimes(1);
    expect(store.getToken()).toBeNull();
  });

  it('a refresh token under 10 characters never reaches the service and asks for a new sign-in', async () => {
    shell.tokens = { access: jwtExpiringIn(-10), refresh: '123456789' };
    const { synchronizedRefresh } = await import('../auth/refresh');
    const result = await synchronizedRefresh();
    expect(result).toEqual({ ok: false, reason: 'invalid_session' });
    expect(fake.count('POST /auth/refresh')).toBe(0);
    expect(store.consumeReauthMessage()).toContain('9 characters');
    expect(shell.tokens).toEqual({ access: null, refresh: null });
  });
});

describe('paging totals', () => {
  it.each([
    [{ 'x-library-total': '49' }, 49],
    [{ 'x-library-total': '' }, null],
    [{ 'x-library-total': 'many' }, null],
    [{}, null],
  ])('%j gives %s', (headers, expected) => {
    expect(m.getTotalFromResponseHeaders(new Headers(headers), 'x-library-total')).toBe(expected);
  });
});

describe('error texts', () => {
  const httpError = (status: number | null, data: unknown = {}) => {
    const config = { method: 'POST' as const, url: '/auth/login', baseURL: '', headers: {}, timeout: 1 };
    return new HttpError('Request failed', status === null ? 'ERR_NETWORK' : 'ERR_BAD_RESPONSE', config,
      status === null ? undefined : { status, headers: new Headers(), data, config });
  };

  it.each([
    ['text message', httpError(400, { message: 'Bad email' }), 'Bad email'],
    ['list with an empty item', httpError(400, { message: ['one', '', 'three'] }), 'one three'],
    ['empty text', httpError(400, { message: '' }), 'fallback'],
    ['no message', httpError(500, {}), 'fallback'],
    ['not an HTTP error', new Error('boom'), 'fallback'],
  ])('getApiErrorMessage: %s', (_n, error, expected) => {
    expect(m.getApiErrorMessage(error, 'fallback')).toBe(expected);
  });

  it.each([
    ['429 before the API message', httpError(429, { message: 'x' }), false, 'Too many attempts. Please wait a moment and try again.'],
    ['503', httpError(503), false, 'The server is temporarily unavailable. Please try again shortly.'],
    ['no answer', httpError(null), false, 'Could not reach the server. Check your connection and try again.'],
    ['409', httpError(409, { message: 'x' }), false, 'This email address is already registered.'],
    ['401 on login', httpError(401, { message: 'x' }), true, 'Incorrect email or password.'],
    ['401 elsewhere uses the API message', httpError(401, { message: 'Token gone' }), false, 'Token gone'],
    ['400 without message', httpError(400), false, 'Invalid sign-in data. Please try Discord again.'],
    ['plain error', new Error('  own text '), false, 'own text'],
    ['nothing usable', new Error(''), false, 'fallback'],
  ])('formatAuthFormApiError: %s', (_n, error, isLogin, expected) => {
    expect(m.formatAuthFormApiError(error, 'fallback', { isLogin })).toBe(expected);
  });

  it('formatCommonApiError gives the fallback for non-HTTP errors', () => {
    expect(m.formatCommonApiError(new Error('x'), 'fallback')).toBe('fallback');
    expect(m.formatCommonApiError(httpError(400, { message: 'api says' }), 'fallback')).toBe('api says');
  });
});

describe('client', () => {
  it('rejects a request that outlives its time-out like a network failure', async () => {
    m.markAuthSessionReady();
    fake.on('GET /games', () => new Promise<Response>(() => undefined));
    const call = m.apiPlain.get('/games').catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(m.API_TIMEOUT_MS);
    const error = (await call) as HttpError;
    expect(error.response).toBeUndefined();
    expect(error.code).toBe('ECONNABORTED');
    await flush();
  });

  it('sends query lists as one comma-separated value and true as "true"', async () => {
    fake.on('GET /telemetry/weekly-activity', () => json(200, {}));
    await m.apiPlain.get('/telemetry/weekly-activity', { params: { userIds: ['a', 'b'], installedOnly: true, skip: undefined } });
    expect(fake.seen[0].url.search).toBe('?userIds=a%2Cb&installedOnly=true');
  });
});

describe('diagnostics hooks', () => {
  type Rec = import('../diagnostics/logger').DiagLogRecord;
  let records: Rec[];

  beforeEach(async () => {
    vi.useFakeTimers({ now: new Date('2026-12-16T10:00:00Z'), toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date', 'performance'] });
    records = [];
    const logger = await import('../diagnostics/logger');
    logger.configureDiagnostics({ sink: (r) => void records.push(r), minLevel: 'DEBUG' });
    shell.tokens = { access: fresh(), refresh: 'refresh-token-long' };
    m.attachQuillmarApiDiagnostics();
  });

  // A late answer; 'network-error' fails the fetch the way the page's fetch does.
  const after = (ms: number, res: () => Response | 'network-error') => () =>
    new Promise<Response>((resolve, reject) =>
      setTimeout(() => {
        const r = res();
        if (r === 'network-error') reject(new TypeError('Failed to fetch'));
        else resolve(r);
      }, ms),
    );
  const apiRecords = () => records.filter((r) => r.module === 'ui.api').map((r) => ({ level: r.level, event: r.event, context: r.context }));

  it.each<[string, 'api' | 'apiPlain', 'GET' | 'POST', string, string, number, () => Response | 'network-error', Rec['level'], string, Record<string, unknown>]>([
    ['a slow sign-in keeps its real path', 'api', 'POST', '/auth/login', 'POST /auth/login', 2000, () => json(200, {}), 'WARN', 'http_slow', { path: '/auth/login', status: 200, durationMs: 2000 }],
    ['a quick auth answer hides its path', 'api', 'GET', '/auth/me', 'GET /auth/me', 10, () => json(200, {}), 'DEBUG', 'http_response_auth', { path: '/auth/*', status: 200, durationMs: 10 }],
    ['a quick answer logs the path without its query', 'api', 'GET', '/games?offset=0', 'GET /games', 1999, () => json(200, []), 'DEBUG', 'http_response', { path: '/games', status: 200, durationMs: 1999 }],
    ['an error status', 'api', 'GET', '/games', 'GET /games', 5, () => json(500, {}), 'WARN', 'http_error', { path: '/games', status: 500, durationMs: 5 }],
    ['no answer on an auth path', 'apiPlain', 'POST', '/auth/refresh', 'POST /auth/refresh', 5, () => 'network-error', 'WARN', 'http_error', { path: '/auth/*', status: 0, durationMs: 5 }],
  ])('%s', async (_n, client, method, url, route, ms, answer, level, event, context) => {
    m.markAuthSessionReady();
    fake.on(route, after(ms, answer));
    const call = (method === 'GET' ? m[client].get(url) : m[client].post(url, {})).catch(() => undefined);
    await vi.advanceTimersByTimeAsync(ms);
    await call;
    expect(apiRecords()).toEqual([{ level, event, context: expect.objectContaining({ method, ...context }) }]);
  });

  it('counts the wait for the session gate in the measured time', async () => {
    fake.on('GET /games', () => json(200, []));
    const call = m.api.get('/games');
    await vi.advanceTimersByTimeAsync(2500);
    m.markAuthSessionReady();
    await call;
    expect(apiRecords()).toEqual([
      { level: 'WARN', event: 'http_slow', context: { method: 'GET', path: '/games', status: 200, durationMs: 2500, offline: false } },
    ]);
  });
});

describe('public configuration', () => {
  const none = { turnstileRequired: false, supabaseUrl: null, supabasePublishableKey: null };
  it.each([
    [
      'a full answer',
      () => json(200, { turnstileRequired: true, supabaseUrl: 'https://auth.example', supabasePublishableKey: 'pk' }),
      { turnstileRequired: true, supabaseUrl: 'https://auth.example', supabasePublishableKey: 'pk' },
    ],
    ['members of other types', () => json(200, { turnstileRequired: 'yes', supabaseUrl: 3 }), none],
    ['a non-2xx status', () => json(503, { turnstileRequired: true }), none],
    ['no connection', () => 'network-error' as const, none],
  ])('%s', async (_name, answer, want) => {
    fake.on('GET /auth/public-config', answer);
    expect(await m.fetchPublicAuthConfig()).toEqual(want);
    // The page's own fetch: none of the client instances' headers, no bearer.
    const [req] = fake.seen;
    expect(req.headers).toEqual({ Accept: 'application/json' });
    expect(fake.seen).toHaveLength(1);
  });
});
