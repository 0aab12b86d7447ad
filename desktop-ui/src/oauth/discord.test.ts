import { beforeEach, describe, expect, it, vi } from 'vitest';

import { httpError, installFakeApi, type FakeApi } from '../testing/fakeApi';
import { installFakeShell, removeFakeShell, type FakeShell } from '../testing/fakeShell';

let shell: FakeShell;
// The token store checks for the shell by itself; the flow must call nothing else there.
const flowCommands = () => shell.commands().filter((c) => !c.startsWith('auth_'));
let postAnswer: (path: string) => unknown = () => ({ user: { id: 'u1' } });
const SERVICE_PAIR = { supabaseUrl: 'https://auth.example/', supabasePublishableKey: ' pk ' };
let servicePair: Record<string, unknown> = SERVICE_PAIR;
const left: string[] = [];
vi.mock('../navigation/navigate', async (orig) => ({
  ...(await orig<typeof import('../navigation/navigate')>()),
  leavePageFor: (url: string) => void left.push(url),
}));

const { pkceChallenge, generatePkcePair, setPendingPkceCodeVerifier, getPendingPkceCodeVerifier } = await import('./pkce');
const { resetHostedConfigForTests, ensureHostedSignInConfig } = await import('./hostedConfig');
const d = await import('./discord');

let service: FakeApi;
const posts = () => service.seen.filter((r) => r.method === 'POST').map((r) => ({ path: r.url.pathname, body: r.body }));
const configReads = () => service.count('GET /auth/public-config');

const ACCESS = 'aaaaaaaaaa.bbbbbbbbbb';
const REFRESH = 'rrrrrrrrrr';

beforeEach(() => {
  shell = installFakeShell();
  servicePair = SERVICE_PAIR;
  left.length = 0;
  postAnswer = () => ({ user: { id: 'u1' } });
  service = installFakeApi();
  service.answer('GET /auth/public-config', () => ({ turnstileRequired: false, ...servicePair }));
  for (const path of ['/auth/oauth/exchange', '/auth/oauth/complete']) service.answer(`POST ${path}`, () => postAnswer(path));
  sessionStorage.clear();
  resetHostedConfigForTests({ url: 'https://auth.example//', publishableKey: 'sb_publishable_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx' });
});

describe('PKCE pair', () => {
  it('uses a known SHA-256 Base64url challenge', async () => {
    // The example pair published with the PKCE standard.
    expect(await pkceChallenge('dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk')).toBe('E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM');
  });

  it('makes an 86-character verifier and a matching 43-character challenge', async () => {
    const p = await generatePkcePair();
    expect(p.verifier).toMatch(/^[A-Za-z0-9_-]{86}$/);
    expect(p.challenge).toHaveLength(43);
    expect(p.challenge).toBe(await pkceChallenge(p.verifier));
    expect(p.method).toBe('s256');
  });
});

describe('hosted sign-in configuration', () => {
  it.each([
    ['none built in', { url: '', publishableKey: '' }, SERVICE_PAIR, { url: 'https://auth.example', publishableKey: 'pk' }],
    ['only a URL built in', { url: 'https://built.example', publishableKey: ' ' }, SERVICE_PAIR, { url: 'https://auth.example', publishableKey: 'pk' }],
    ['only a key built in', { url: '', publishableKey: 'built-key' }, SERVICE_PAIR, { url: 'https://auth.example', publishableKey: 'pk' }],
    ['both built in', { url: 'https://built.example/', publishableKey: ' built-key ' }, SERVICE_PAIR, { url: 'https://built.example', publishableKey: 'built-key' }],
    // Never a built-in member paired with the service's other one: they may belong to different projects.
    ['only a URL built in and only a key served', { url: 'https://built.example', publishableKey: '' }, { supabasePublishableKey: 'pk' }, null],
    ['only a key built in and only a URL served', { url: '', publishableKey: 'built-key' }, { supabaseUrl: 'https://auth.example' }, null],
    ['none built in and nothing served', { url: '', publishableKey: '' }, {}, null],
  ])('with %s, takes the pair whole from the public config when incomplete, trimmed and without trailing slashes', async (_n, built, served, want) => {
    resetHostedConfigForTests(built);
    servicePair = served;
    expect(await ensureHostedSignInConfig()).toEqual(want);
    expect(configReads()).toBe(want?.url === 'https://built.example' ? 0 : 1);
  });
});

describe('signInWithDiscord', () => {
  async function start() {
    const run = d.signInWithDiscord({ friendInviteToken: '  inv  ' });
    await vi.waitFor(() => expect(shell.calls.some((c) => c.cmd === 'open_oauth_window')).toBe(true));
    const open = shell.calls.find((c) => c.cmd === 'open_oauth_window')!;
    return { run, open, label: String(open.args!.windowLabel) };
  }

  it('opens the exact authorize URL and exchanges the code with the window verifier', async () => {
    const { run, open, label } = await start();
    const url = new URL(String(open.args!.url));
    const verifier = String(open.args!.pkceVerifier);
    expect(verifier).toHaveLength(86);
    expect(`${url.origin}${url.pathname}`).toBe('https://auth.example/auth/v1/authorize');
    expect([...url.searchParams]).toEqual([
      ['provider', 'discord'],
      ['redirect_to', 'http://127.0.0.1:38492/auth/callback/'],
      ['scopes', 'identify email'],
      ['code_challenge', await pkceChallenge(verifier)],
      ['code_challenge_method', 's256'],
    ]);
    expect(label).toMatch(/^oauth-discord-\d+$/);
    shell.emit('oauth-code', { windowLabel: label, code: 'the-code', pkceVerifier: 'w'.repeat(60) });
    await expect(run).resolves.toEqual({ user: { id: 'u1' } });
    expect(posts()).toEqual([{ path: '/auth/oauth/exchange', body: { code: 'the-code', redirectTo: 'http://127.0.0.1:38492/auth/callback/', codeVerifier: 'w'.repeat(60), friendInviteToken: 'inv' } }]);
  });

  it('completes from a callback URL the shell caught, using its query code', async () => {
    const { run, open, label } = await start();
    shell.emit('oauth-code', { windowLabel: label, code: `http://127.0.0.1:38492/auth/callback/?code=q1#access_token=${ACCESS}&refresh_token=${REFRESH}` });
    await run;
    expect(posts()[0].path).toBe('/auth/oauth/exchange');
    expect(posts()[0].body).toMatchObject({ code: 'q1', codeVerifier: open.args!.pkceVerifier });
  });

  it.each([
    ['error:error=access_denied&error_description=User%20said%20no', 'User said no'],
    ['error:error=access_denied', 'access_denied'],
    ['error:', 'Discord sign-in was cancelled.'],
  ])('fails on an error code %s', async (code, message) => {
    const { run, label } = await start();
    shell.emit('oauth-code', { windowLabel: label, code });
    await expect(run).rejects.toThrow(message);
    expect(posts()).toEqual([]);
  });

  it('outside the shell sends the page to the hosted service and keeps what the callback page needs', async () => {
    removeFakeShell();
    void d.signInWithDiscord({ friendInviteToken: ' inv ' });
    await vi.waitFor(() => expect(left).toHaveLength(1));
    const url = new URL(left[0]);
    expect(url.searchParams.get('redirect_to')).toBe(`${window.location.origin}/auth/callback/`);
    const verifier = getPendingPkceCodeVerifier()!;
    expect(url.searchParams.get('code_challenge')).toBe(await pkceChallenge(verifier));
    expect(sessionStorage.getItem('quillmar:oauth:flowStarted')).toBe('1');
    expect(sessionStorage.getItem('quillmar:oauth:friendInvite')).toBe('inv');
    expect(flowCommands()).toEqual([]);
  });

  it('fails with the not-configured text when no configuration can be found', async () => {
    resetHostedConfigForTests({ url: '', publishableKey: '' });
    servicePair = { supabaseUrl: null, supabasePublishableKey: null };
    await expect(d.signInWithDiscord()).rejects.toThrow('Discord sign-in is not available right now.');
    expect(flowCommands()).toEqual([]);
  });
});

describe('completeDiscordOAuthFromCallbackUrl', () => {
  const cb = 'http://127.0.0.1:38492/auth/callback/';

  it.each([
    [`${cb}#error=server_error`, 'server_error'],
    [`${cb}?error=a&error_description=Denied+by+user#error=b`, 'Denied by user'],
    [cb, 'Discord sign-in did not return authorization data.'],
    [`${cb}#access_token=${'a'.repeat(9)}.${'b'.repeat(9)}&refresh_token=${REFRESH}`, 'invalid access token'],
    [`${cb}#access_token=${ACCESS}&refresh_token=short`, 'invalid refresh token'],
    [`${cb}#access_token=%20&refresh_token=${REFRESH}`, 'did not return a session'],
  ])('fails %s and sends nothing', async (url, message) => {
    await expect(d.completeDiscordOAuthFromCallbackUrl(url)).rejects.toThrow(message);
    expect(posts()).toEqual([]);
  });

  it('posts decoded fragment tokens and clears the pending verifier', async () => {
    setPendingPkceCodeVerifier('p'.repeat(50));
    await d.completeDiscordOAuthFromCallbackUrl(`${cb}#access_token=${encodeURIComponent(ACCESS)}&refresh_token=${REFRESH}`, { friendInviteToken: '' });
    expect(posts()).toEqual([{ path: '/auth/oauth/complete', body: { accessToken: ACCESS, refreshToken: REFRESH } }]);
    expect(getPendingPkceCodeVerifier()).toBeNull();
  });

  it('exchanges a query code with the pending verifier, and refuses without one', async () => {
    await expect(d.completeDiscordOAuthFromCallbackUrl(`${cb}?code=c`)).rejects.toThrow('Discord sign-in session expired.');
    expect(posts()).toEqual([]);
    setPendingPkceCodeVerifier('p'.repeat(50));
    await d.completeDiscordOAuthFromCallbackUrl(`${cb}?code=c`);
    expect(posts()[0].body).toMatchObject({ code: 'c', codeVerifier: 'p'.repeat(50) });
  });

  it('turns a failed exchange into the API message or the connection text', async () => {
    setPendingPkceCodeVerifier('p'.repeat(50));
    postAnswer = () => { throw httpError(400, { message: 'Code already used' }); };
    await expect(d.completeDiscordOAuthFromCallbackUrl(`${cb}?code=c`)).rejects.toThrow('Code already used');
    postAnswer = () => { throw httpError(null); };
    await expect(d.completeDiscordOAuthFromCallbackUrl(`${cb}?code=c`)).rejects.toThrow('Discord sign-in failed. Check your connection and try again.');
    expect(getPendingPkceCodeVerifier()).toBe('p'.repeat(50));
  });
});

describe('token helpers', () => {
  it.each([
    ['', REFRESH, 'missing'],
    ['a'.repeat(25), REFRESH, 'access'],
    ['aaaaaaaaaa..bbbbbbbbbb', REFRESH, 'access'],
    [ACCESS, '123456789', 'refresh'],
    [ACCESS, REFRESH, null],
  ])('classifies %s / %s', (a, r, want) => {
    expect(d.classifyOAuthSessionTokens(a, r)).toBe(want);
  });

  it.each([
    [' a%2Eb ', 'a.b'],
    ['%E0%A4%A', '%E0%A4%A'],
  ])('decodes %s', (raw, want) => {
    expect(d.decodeOAuthParam(raw)).toBe(want);
  });
});
