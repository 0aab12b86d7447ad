// The account links in an ordinary browser: no shell is asked anything; Steam and Discord send
// the page itself to the sign-in page, Epic runs in a popup and the service takes its code.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { markAuthSessionReady } from '../api';
import * as tokenStore from '../auth/tokenStore';
import { httpError, installFakeApi, json, jwtExpiringIn, type FakeApi } from '../testing/fakeApi';
import { removeFakeShell } from '../testing/fakeShell';

const nav = vi.hoisted(() => ({ leave: vi.fn() }));
vi.mock('../navigation/navigate', async (original) => ({
  ...(await original<typeof import('../navigation/navigate')>()),
  leavePageFor: nav.leave,
}));

const links = await import('./links');
const { POPUP_POLL_MS } = await import('./popup');

const qc = { invalidateQueries: vi.fn() };
let service: FakeApi;

beforeEach(() => {
  removeFakeShell();
  localStorage.clear();
  sessionStorage.clear();
  // Signed in, in this browser's storage.
  localStorage.setItem('quillmar_token', jwtExpiringIn(3600));
  localStorage.setItem('quillmar_refresh_v1', 'refresh-token-1');
  tokenStore.resetAuthTokenStorage();
  service = installFakeApi();
  markAuthSessionReady();
  nav.leave.mockReset();
  qc.invalidateQueries.mockClear();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('Steam', () => {
  it('asks the service for the start URL and sends the page there', async () => {
    service.on('GET /steam/openid/start', () => json(200, { url: ' https://steam.example/openid ' }));
    expect(await links.connectSteam(qc)).toEqual({ ok: true, navigatedAway: true });
    expect(nav.leave).toHaveBeenCalledWith('https://steam.example/openid');
    expect(service.count('GET /steam/openid/start')).toBe(1);
  });

  it.each([
    ['a 401', () => json(401, {}), 'Session expired. Sign out, sign in again, then connect Steam.'],
    ['a service message', () => json(503, { message: 'Steam is down' }), 'Steam is down'],
    ['no message', () => json(500, {}), 'Could not reach Quillmar API for Steam login.'],
    ['no answer', () => 'network-error' as const, 'Could not reach Quillmar API for Steam login.'],
    ['a blank URL', () => json(200, { url: ' ' }), 'Could not start Steam sign-in. Try again.'],
    ['an address that is no web page', () => json(200, { url: 'javascript:alert(1)' }), 'Could not start Steam sign-in. Try again.'],
  ])('with %s stays and says why', async (_n, answer, message) => {
    service.on('GET /steam/openid/start', answer);
    expect(await links.connectSteam(qc)).toEqual({ ok: false, message });
    expect(nav.leave).not.toHaveBeenCalled();
  });
});

describe('Discord', () => {
  it('keeps the return path, then sends the page to Discord', async () => {
    service.on('GET /discord/oauth/start', () => json(200, { url: 'https://discord.example/start' }));
    expect(await links.connectDiscordSessionInvites(qc, '/sessions/new/?discordLinked=1')).toEqual({ ok: true, linked: false, navigatedAway: true });
    expect(sessionStorage.getItem('quillmar:discordLinkReturnTo')).toBe('/sessions/new/?discordLinked=1');
    expect(nav.leave).toHaveBeenCalledWith('https://discord.example/start');
  });

  it.each([
    ['no address', {}],
    ['an address that is no web page', { url: 'javascript:alert(1)' }],
  ])('stays, keeping no return path, when the service gives %s', async (_n, answer) => {
    service.on('GET /discord/oauth/start', () => json(200, answer));
    expect(await links.connectDiscordSessionInvites(qc, '/account/')).toEqual({ ok: false, message: 'Could not open the Discord login window.' });
    expect(sessionStorage.getItem('quillmar:discordLinkReturnTo')).toBeNull();
    expect(nav.leave).not.toHaveBeenCalled();
  });
});

describe('Epic', () => {
  /** A popup whose address the test moves along; another site's address cannot be read. */
  function stubPopup(opened = true) {
    const popup = {
      closed: false,
      site: 'other' as 'other' | 'here',
      href: 'about:blank',
      close: vi.fn(() => void (popup.closed = true)),
      get location() {
        if (popup.site === 'other') throw new DOMException('Blocked a frame', 'SecurityError');
        return { origin: window.location.origin, href: popup.href };
      },
    };
    const open = vi.fn(() => (opened ? popup : null));
    vi.stubGlobal('open', open);
    return { popup, open };
  }
  const poll = () => vi.advanceTimersByTimeAsync(POPUP_POLL_MS);

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
    // The session is checked at the service before and after the sign-in.
    service.on('GET /auth/me', () => json(200, { id: 'u1' }));
  });

  it('reads the code from the popup back on this site and links it at the service', async () => {
    service.on('POST /platforms/epic/link', () => json(200, {}));
    const { popup, open } = stubPopup();
    const run = links.connectEpic(qc, 'https://epic.example/login', { successMessage: 'Epic Games account connected!' });
    await vi.waitFor(() => expect(open).toHaveBeenCalled());
    expect(open.mock.calls[0]).toEqual(['https://epic.example/login', 'quillmar-epic-login', 'popup,width=600,height=700']);
    await poll();
    popup.site = 'here';
    popup.href = `${window.location.origin}/404.html?code=epic-code-1`;
    await poll();
    expect(await run).toEqual({ ok: true, message: 'Epic Games account connected!' });
    expect(popup.close).toHaveBeenCalled();
    expect(service.of('POST', '/platforms/epic/link').map((r) => r.body)).toEqual([{ code: 'epic-code-1' }]);
    expect(qc.invalidateQueries).toHaveBeenCalledWith({ queryKey: ['platforms'] });
  });

  it.each<[string, (p: ReturnType<typeof stubPopup>['popup']) => Promise<unknown> | void, string]>([
    ['the user closes the popup', (p) => void (p.closed = true), 'Epic login cancelled.'],
    ['it comes back without a code', (p) => void Object.assign(p, { site: 'here', href: `${window.location.origin}/404.html?error=denied` }), 'Could not complete Epic login.'],
    ['it stays away for 30 minutes', () => vi.advanceTimersByTimeAsync(1_800_000), 'Epic login timeout: window closed or time limit exceeded.'],
  ])('says so when %s', async (_n, act, message) => {
    const { popup, open } = stubPopup();
    const run = links.connectEpic(qc, 'https://epic.example/login');
    await vi.waitFor(() => expect(open).toHaveBeenCalled());
    await act(popup);
    await poll();
    expect(await run).toEqual({ ok: false, message });
    expect(service.of('POST', '/platforms/epic/link')).toEqual([]);
  });

  it('says so when the browser blocks the popup', async () => {
    stubPopup(false);
    expect(await links.connectEpic(qc, 'https://epic.example/login')).toEqual({ ok: false, message: 'Could not open login window. Allow popups.' });
  });

  it('opens no popup for an address that is no web page', async () => {
    const { open } = stubPopup();
    expect(await links.connectEpic(qc, 'javascript:alert(1)')).toEqual({ ok: false, message: 'Could not load Epic login URL.' });
    expect(open).not.toHaveBeenCalled();
  });

  it.each([
    ['a 401', httpError(401, {}), 'Session expired. Sign out, sign in again, then connect Epic Games.'],
    ['a service message', httpError(409, { message: 'Already linked' }), 'Already linked'],
    ['no message', httpError(500, {}), 'Could not connect Epic Games.'],
  ])('maps %s from the link request', async (_n, failure, message) => {
    service.answer('POST /platforms/epic/link', () => {
      throw failure;
    });
    const { popup, open } = stubPopup();
    const run = links.connectEpic(qc, 'https://epic.example/login');
    await vi.waitFor(() => expect(open).toHaveBeenCalled());
    Object.assign(popup, { site: 'here', href: `${window.location.origin}/?authorizationCode=ac` });
    await poll();
    expect(await run).toEqual({ ok: false, message });
  });
});
