import { beforeEach, describe, expect, it, vi } from 'vitest';

import { getApiBaseUrl, markAuthSessionReady } from '../api';
import * as refresh from '../auth/refresh';
import * as tokenStore from '../auth/tokenStore';
import { httpError, installFakeApi, json, jwtExpiringIn, type FakeApi } from '../testing/fakeApi';
import { installFakeShell } from '../testing/fakeShell';

const shell = installFakeShell();
const ACCESS = jwtExpiringIn(3600);
// The sign-in code's own calls to the shell (loading the tokens) are not the link flow's.
const flowCalls = () => shell.calls.filter((c) => !c.cmd.startsWith('auth_'));

const links = await import('./links');
const { steamOpenIdStartErrorMessage } = await import('./steamErrors');

let service: FakeApi;
const posts = () => service.seen.filter((r) => r.method === 'POST').map((r) => ({ path: r.url.pathname, body: r.body }));
const failLink = (e: unknown) => service.answer('POST /platforms/epic/link-session', () => { throw e; });

const qc = { invalidateQueries: vi.fn() };

async function deliver(payload: Record<string, unknown>) {
  await vi.waitFor(() => expect(shell.calls.some((c) => c.cmd === 'open_oauth_window')).toBe(true));
  shell.emit('oauth-code', { windowLabel: shell.lastArgs('open_oauth_window')?.windowLabel, ...payload });
}

beforeEach(() => {
  shell.calls.length = 0;
  service = installFakeApi({ fallback: () => json(200, {}) });
  service.answer('GET /discord/oauth/start', () => ({ url: 'https://discord.example/start' }));
  markAuthSessionReady();
  vi.restoreAllMocks();
  // A signed-in user with a fresh session, read from the shell afresh by each test.
  shell.tokens = { access: ACCESS, refresh: 'refresh-token-1' };
  tokenStore.resetAuthTokenStorage();
  qc.invalidateQueries.mockClear();
  shell.answer('open_oauth_window', () => null);
  shell.answer('fetch_steam_openid_start_url', () => 'https://steam.example/openid');
  shell.answer('exchange_epic_authorization_code', () => ({ accountId: 'acc', refreshToken: 'rt' }));
});

describe('connectSteam', () => {
  it('asks the shell for the start URL and refreshes platforms and games on "1"', async () => {
    const run = links.connectSteam(qc, { providerId: 'steam-onboarding', successMessage: 'Steam account connected!' });
    await deliver({ code: '1' });
    expect(await run).toEqual({ ok: true, message: 'Steam account connected!' });
    expect(flowCalls()[0]).toEqual({ cmd: 'fetch_steam_openid_start_url', args: { apiBase: getApiBaseUrl(), accessToken: ACCESS } });
    expect(shell.lastArgs('open_oauth_window')?.windowLabel).toMatch(/^oauth-steam-onboarding-\d+$/);
    expect(flowCalls()[1].args?.codeQueryParam).toBe('steamLinked');
    expect(qc.invalidateQueries.mock.calls.map((c) => c[0].queryKey)).toEqual([['platforms'], ['games']]);
  });

  it('shows the already-linked text from the window', async () => {
    const run = links.connectSteam(qc);
    await deliver({ code: '0', detail: 'steam_already_linked' });
    expect(await run).toEqual({ ok: false, message: 'This Steam account is already linked to another Quillmar user.' });
    expect(qc.invalidateQueries).not.toHaveBeenCalled();
  });

  it.each([
    ['a shell 401', () => { shell.answer('fetch_steam_openid_start_url', () => { throw 'API 401: Unauthorized'; }); }, 'Session expired. Sign out, sign in again, then connect Steam.'],
    ['a stale session', () => { shell.tokens = { access: jwtExpiringIn(-60), refresh: null }; }, 'Session expired. Sign out, sign in again, then connect Steam.'],
    // The tokens gone between the session check and the read (a sign-out in another step).
    ['no token', () => { shell.tokens = { access: null, refresh: null }; vi.spyOn(refresh, 'refreshSessionIfNeeded').mockResolvedValue(true); }, 'Session expired. Sign out, sign in again, then connect Steam.'],
    ['a blank start URL', () => { shell.answer('fetch_steam_openid_start_url', () => ' '); }, 'Could not start Steam sign-in. Try again.'],
    ['another shell error', () => { shell.answer('fetch_steam_openid_start_url', () => { throw 'connection refused'; }); }, 'connection refused'],
  ])('maps %s before any window opens', async (_name, arrange, message) => {
    arrange();
    expect(await links.connectSteam(qc)).toEqual({ ok: false, message });
    expect(shell.calls.some((c) => c.cmd === 'open_oauth_window')).toBe(false);
  });

  it('maps window failures', async () => {
    shell.answer('open_oauth_window', () => { throw 'window build failed'; });
    expect(await links.connectSteam(qc)).toEqual({ ok: false, message: 'Could not open the Steam login window.' });
  });
});

describe('steamOpenIdStartErrorMessage', () => {
  it.each([
    [httpError(401, {}), 'Session expired. Sign out, sign in again, then connect Steam.'],
    [httpError(500, { message: 'Down' }), 'Down'],
    [httpError(500, {}), 'fallback'],
    [httpError(null), 'fallback'],
    [new Error('Session expired. Sign out, sign in again.'), 'Session expired. Sign out, sign in again, then connect Steam.'],
    ['API 401: token rejected', 'Session expired. Sign out, sign in again, then connect Steam.'],
    ['Steam OpenID start failed (502)', 'Steam OpenID start failed (502)'],
    [new Error(' '), 'fallback'],
    [null, 'fallback'],
  ])('%# (%s)', (e, want) => {
    expect(steamOpenIdStartErrorMessage(e, 'fallback')).toBe(want);
  });
});

describe('connectEpic', () => {
  it('exchanges the code in the shell and posts the link session', async () => {
    const run = links.connectEpic(qc, 'https://epic.example/login', { successMessage: 'Epic Games account connected!' });
    await deliver({ code: 'ec' });
    expect(await run).toEqual({ ok: true, message: 'Epic Games account connected!' });
    expect(shell.lastArgs('open_oauth_window')?.windowLabel).toMatch(/^oauth-epic-\d+$/);
    expect(shell.calls.find((c) => c.cmd === 'exchange_epic_authorization_code')?.args).toEqual({ code: 'ec' });
    expect(posts()).toEqual([{ path: '/platforms/epic/link-session', body: { accountId: 'acc', refreshToken: 'rt', displayName: null } }]);
  });

  it('sends the display name when the exchange gives one', async () => {
    shell.answer('exchange_epic_authorization_code', () => ({ accountId: 'acc', refreshToken: 'rt', displayName: 'Ann' }));
    const run = links.connectEpic(qc, 'https://epic.example/login');
    await deliver({ code: 'ec' });
    await run;
    expect(posts()[0].body).toEqual({ accountId: 'acc', refreshToken: 'rt', displayName: 'Ann' });
  });

  it.each([
    ['a 401 from the link', () => failLink(httpError(401, {})), 'Session expired. Sign out, sign in again, then connect Epic Games.'],
    ['an Unauthorized message', () => failLink(httpError(403, { message: 'Unauthorized' })), 'Session expired. Sign out, sign in again, then connect Epic Games.'],
    ['an API message', () => failLink(httpError(409, { message: 'Already linked' })), 'Already linked'],
    ['a shell exchange text', () => { shell.answer('exchange_epic_authorization_code', () => { throw 'Epic token exchange failed (400)'; }); }, 'Epic token exchange failed (400)'],
  ])('maps %s', async (_n, arrange, message) => {
    arrange();
    const run = links.connectEpic(qc, 'https://epic.example/login');
    await deliver({ code: 'ec' });
    expect(await run).toEqual({ ok: false, message });
  });

  it('needs the start URL', async () => {
    expect(await links.connectEpic(qc, null)).toEqual({ ok: false, message: 'Could not load Epic login URL.' });
  });
});

describe('connectDiscordSessionInvites', () => {
  it('links on "1" and refreshes the Discord status', async () => {
    const run = links.connectDiscordSessionInvites(qc, '/sessions/');
    await deliver({ code: '1' });
    expect(await run).toEqual({ ok: true, linked: true, navigatedAway: false });
    expect(shell.lastArgs('open_oauth_window')?.windowLabel).toMatch(/^oauth-discord-link-\d+$/);
    expect(qc.invalidateQueries).toHaveBeenCalledWith({ queryKey: ['discord', 'status'] });
  });

  it('reports a failed link with its detail', async () => {
    const run = links.connectDiscordSessionInvites(qc);
    await deliver({ code: '0', detail: 'denied' });
    expect(await run).toEqual({ ok: false, message: 'Discord connection failed (denied).' });
  });
});
