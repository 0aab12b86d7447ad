import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { apiPlain, markAuthSessionReady } from '../api';
import { fakeAuth } from '../auth/fakeAuth';
import { httpError, installFakeApi, json, type FakeApi } from '../testing/fakeApi';
import { installFakeShell, removeFakeShell } from '../testing/fakeShell';

let publicConfig: Record<string, unknown> = {};
let service: FakeApi;
// The page's own calls; the public configuration is read on the way.
const calls = () =>
  service.seen.filter((r) => r.url.pathname !== '/auth/public-config').map((r) => ({ method: r.method, path: r.url.pathname, body: r.body }));

const replace = vi.fn();
type Auth = import('../auth/authTypes').AuthState;
let currentAuth: Auth;
vi.mock('../auth/AuthState', async (orig) => ({ ...(await orig<typeof import('../auth/AuthState')>()), useAuth: () => currentAuth }));
vi.mock('../navigation/navigate', async (orig) => ({
  ...(await orig<typeof import('../navigation/navigate')>()),
  shellRouterReplace: (_router: unknown, href: string) => replace(href),
}));
function AuthProvider({ value, children }: { value: Auth; children: ReactNode }) {
  currentAuth = value;
  return <>{children}</>;
}

const { setCachedUser } = await import('../auth/userCache');
const { resetHostedConfigForTests } = await import('../oauth/hostedConfig');
const { resetCaptchaForTests } = await import('./captcha');
const { markOAuthFlowStarted } = await import('../oauth/pkce');
const LoginPage = (await import('./pages/LoginPage')).default;
const RegisterPage = (await import('./pages/RegisterPage')).default;
const ForgotPasswordPage = (await import('./pages/ForgotPasswordPage')).default;
const ResetPasswordPage = (await import('./pages/ResetPasswordPage')).default;
const AuthCallbackPage = (await import('./pages/AuthCallbackPage')).default;

beforeEach(() => {
  service = installFakeApi({ fallback: () => json(200, {}) });
  service.answer('GET /auth/public-config', () => ({ turnstileRequired: false, supabaseUrl: null, supabasePublishableKey: null, ...publicConfig }));
  markAuthSessionReady();
  publicConfig = {};
  removeFakeShell();
  sessionStorage.clear();
  localStorage.clear();
  // The user a sign-in leaves cached, whose onboarding the sign-up pages start.
  setCachedUser({ id: 'u1', email: 'ann@b.example', displayName: 'Ann', avatarUrl: null, createdAt: '2026-01-01T00:00:00Z', shareActivityScheduleWithFriends: true, activityTimezone: null });
  resetHostedConfigForTests({ url: '', publishableKey: '' });
  resetCaptchaForTests('');
  document.head.querySelectorAll('script').forEach((s) => s.remove());
  delete (globalThis as { turnstile?: unknown }).turnstile;
  replace.mockClear();
});
afterEach(() => {
  cleanup();
  window.history.replaceState(null, '', '/');
});

function setAddress(url: string) {
  window.history.replaceState(null, '', url);
}

const type = (label: string | RegExp, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
const submit = (name: string | RegExp) => fireEvent.click(screen.getByRole('button', { name }));

describe('captcha gate on the forms', () => {
  it('loads the widget script once from the captcha host and sends no request without a token', async () => {
    resetCaptchaForTests(`0x${'k'.repeat(22)}`);
    const auth = fakeAuth();
    render(<AuthProvider value={auth}><LoginPage /></AuthProvider>);
    render(<ForgotPasswordPage />);
    const scripts = document.head.querySelectorAll('script');
    expect(scripts).toHaveLength(1);
    expect(scripts[0].src).toBe('https://challenges.cloudflare.com/turnstile/v0/api.js?render=explicit');

    fireEvent.change(screen.getAllByLabelText('Email')[0], { target: { value: 'a@b.example' } });
    fireEvent.change(screen.getAllByLabelText('Password')[0], { target: { value: 'pw' } });
    submit('Sign in');
    fireEvent.change(screen.getAllByLabelText('Email')[1], { target: { value: 'a@b.example' } });
    submit('Send reset link');
    expect(await screen.findAllByText('Complete the security check to continue.', {}, { timeout: 5000 })).toHaveLength(2);
    expect(auth.login).not.toHaveBeenCalled();
    expect(calls().filter((c) => c.method === 'POST')).toEqual([]);
  });

  it('sends the token the widget hands over', async () => {
    resetCaptchaForTests(`0x${'k'.repeat(22)}`);
    const render_ = vi.fn((_el: HTMLElement, o: { callback: (t: string) => void; sitekey: string; theme: string }) => {
      queueMicrotask(() => o.callback('captcha-ok'));
      return 'w1';
    });
    const remove = vi.fn();
    (globalThis as { turnstile?: unknown }).turnstile = { render: render_, remove };
    const view = render(<ForgotPasswordPage />);
    await act(async () => { document.head.querySelector('script')!.dispatchEvent(new Event('load')); });
    expect(render_.mock.calls[0][1]).toMatchObject({ sitekey: `0x${'k'.repeat(22)}`, theme: 'dark' });
    type('Email', ' a@b.example ');
    submit('Send reset link');
    await screen.findByText('Check your email');
    expect(calls()).toEqual([{ method: 'POST', path: '/auth/forgot-password', body: { email: 'a@b.example', captchaToken: 'captcha-ok' } }]);
    view.unmount();
    expect(remove).toHaveBeenCalledWith('w1');
  });

  it('shows the load-failure text when the script fails to load', async () => {
    resetCaptchaForTests(`0x${'k'.repeat(22)}`);
    render(<ForgotPasswordPage />);
    await act(async () => { document.head.querySelector('script')!.dispatchEvent(new Event('error')); });
    expect(screen.getByText('Security check could not load. Restart the app or check your connection.')).toBeTruthy();
  });

  // Each form with its filled fields and submit button; its sign-in calls go to the fake service too.
  const FORMS: [string, () => void, string][] = [
    ['login', () => { type('Email', 'a@b.example'); type('Password', 'pw'); }, 'Sign in'],
    ['register', () => { type('Display name', 'Ann'); type('Email', 'a@b.example'); type('Password', 'Abcdefgh1!'); type('Confirm password', 'Abcdefgh1!'); }, 'Sign up'],
    ['forgot-password', () => type('Email', 'a@b.example'), 'Send reset link'],
    ['reset-password', () => { type('New password', 'Abcdefgh1!'); type('Confirm password', 'Abcdefgh1!'); }, 'Update password'],
  ];
  function renderForm(name: string) {
    const auth = fakeAuth({
      login: vi.fn(async (email: string, password: string, o?: object) => { await apiPlain.post('/auth/login', { email, password, ...o }); }),
      register: vi.fn(async (email: string, password: string, displayName: string, o?: object) => {
        await apiPlain.post('/auth/register', { email, password, displayName, ...o });
        return { needsEmailConfirmation: false as const };
      }),
    });
    if (name === 'reset-password') setAddress('/reset-password/#access_token=reset-tok');
    const page = { login: <LoginPage />, register: <RegisterPage />, 'forgot-password': <ForgotPasswordPage />, 'reset-password': <ResetPasswordPage /> }[name];
    render(<AuthProvider value={auth}>{page}</AuthProvider>);
  }

  it.each(FORMS)('the %s form sends only with a fresh token, and asks for a new one after a failed send', async (name, fill, button) => {
    resetCaptchaForTests(`0x${'k'.repeat(22)}`);
    const passed: ((token: string) => void)[] = [];
    (globalThis as { turnstile?: unknown }).turnstile = {
      render: (_el: HTMLElement, o: { callback: (t: string) => void }) => { passed.push(o.callback); return `w${passed.length}`; },
      remove: () => undefined,
    };
    for (const p of ['/auth/login', '/auth/register', '/auth/forgot-password', '/auth/reset-password'])
      service.answer(`POST ${p}`, () => { throw httpError(400, { message: 'Service refused' }); });
    renderForm(name);
    await act(async () => { document.head.querySelector('script')!.dispatchEvent(new Event('load')); });
    await screen.findByRole('button', { name: button });
    fill();
    submit(button);
    expect(await screen.findByText('Complete the security check to continue.')).toBeTruthy();
    expect(calls().filter((c) => c.method === 'POST')).toEqual([]);

    act(() => passed[0]('tok-1'));
    submit(button);
    expect(await screen.findByText('Service refused')).toBeTruthy();
    expect(calls().filter((c) => c.method === 'POST').map((c) => (c.body as { captchaToken?: string }).captchaToken)).toEqual(['tok-1']);
    // The spent token is dropped and a fresh widget stands in the gate (drawn after the message).
    await waitFor(() => expect(passed).toHaveLength(2));
    submit(button);
    expect(await screen.findByText('Complete the security check to continue.')).toBeTruthy();
    expect(calls().filter((c) => c.method === 'POST')).toHaveLength(1);
  });

  it('blocks the form when the service wants a captcha the build lacks', async () => {
    publicConfig = { turnstileRequired: true };
    render(<ForgotPasswordPage />);
    const msg = 'Security check is required but the app is not configured correctly. Try again later or contact support.';
    expect(await screen.findByText(msg)).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Send reset link' }) as HTMLButtonElement).disabled).toBe(true);
  });
});

describe('login page', () => {
  it.each([
    ['', 'x', 'Enter your email address.'],
    ['  ', 'x', 'Enter your email address.'],
    ['a@b.example', '', 'Enter your password.'],
  ])('checks the fields (%j, %j)', async (email, pw, message) => {
    const auth = fakeAuth();
    render(<AuthProvider value={auth}><LoginPage /></AuthProvider>);
    type('Email', email);
    type('Password', pw);
    submit('Sign in');
    expect(await screen.findByText(message)).toBeTruthy();
    expect(auth.login).not.toHaveBeenCalled();
  });

  it('shows the wrong-credentials text for a 401 and the service text as plain text', async () => {
    const login = vi.fn()
      .mockRejectedValueOnce(httpError(401, {}))
      .mockRejectedValueOnce(httpError(400, { message: '<b>bad</b>' }));
    render(<AuthProvider value={fakeAuth({ login })}><LoginPage /></AuthProvider>);
    type('Email', ' a@b.example ');
    type('Password', 'pw');
    submit('Sign in');
    expect(await screen.findByText('Incorrect email or password.')).toBeTruthy();
    expect(login).toHaveBeenCalledWith('a@b.example', 'pw', {});
    submit('Sign in');
    expect(await screen.findByText('<b>bad</b>')).toBeTruthy();
    expect(document.querySelector('b')).toBeNull();
  });

  it.each([
    ['the shell text', 'Only http(s) URLs are allowed.', 'Discord sign-in failed. Please try again.'],
    ['a time-out', new Error('oauth_timeout'), 'oauth_timeout'],
  ])('shows a failed Discord sign-in: %s', async (_n, failure, shown) => {
    publicConfig = { supabaseUrl: 'https://auth.example', supabasePublishableKey: 'pk' };
    const loginWithDiscord = vi.fn(async () => { throw failure; });
    render(<AuthProvider value={fakeAuth({ loginWithDiscord })}><LoginPage /></AuthProvider>);
    submit(await screen.findByText('Continue with Discord').then(() => 'Continue with Discord'));
    expect(await screen.findByText(shown)).toBeTruthy();
  });

  it('says under the legal links when the policy page could not be opened', async () => {
    installFakeShell().failing.set('open_url_in_system_browser', 'Launcher xdg-open failed with exit status 3');
    render(<AuthProvider value={fakeAuth()}><LoginPage /></AuthProvider>);
    fireEvent.click(screen.getByRole('button', { name: 'Terms of Service' }));
    const notice = screen.getByRole('button', { name: 'Terms of Service' }).closest('.auth-legal')!;
    await waitFor(() => expect(notice.parentElement!.querySelector('[role="alert"]')?.textContent).toBe('Something went wrong.'));
  });

  it('sends a signed-in user to the dashboard', async () => {
    render(<AuthProvider value={fakeAuth({ user: { id: 'u1' } as Auth['user'] })}><LoginPage /></AuthProvider>);
    expect(screen.getByText('Redirecting…')).toBeTruthy();
    await waitFor(() => expect(replace).toHaveBeenCalledWith('/dashboard/'));
  });
});

describe('register page', () => {
  it('shows every field error at once and sends nothing', async () => {
    const auth = fakeAuth();
    render(<AuthProvider value={auth}><RegisterPage /></AuthProvider>);
    type('Password', 'Abcdefgh1!');
    type('Confirm password', 'Abcdefgh1?');
    submit('Sign up');
    for (const m of ['Display name must be at least 2 characters.', 'Enter a valid email address.', 'Passwords must match.']) {
      expect(await screen.findByText(m)).toBeTruthy();
    }
    expect(screen.queryByText(/Password must meet the requirements/)).toBeNull();
    expect(auth.register).not.toHaveBeenCalled();
  });

  it('ignores an invite of 19 characters without asking the service', async () => {
    setAddress(`/register/?invite=${'i'.repeat(19)}`);
    render(<AuthProvider value={fakeAuth()}><RegisterPage /></AuthProvider>);
    await new Promise((r) => setTimeout(r, 10));
    expect(calls()).toEqual([]);
  });

  it('pre-fills a 20-character invite, locks the e-mail and sends the token', async () => {
    const tok = 'i'.repeat(20);
    setAddress(`/register/?invite=${tok}`);
    service.answer('GET /friends/email-invite/validate', () => ({ invitedEmail: 'friend@b.example' }));
    const auth = fakeAuth();
    render(<AuthProvider value={auth}><RegisterPage /></AuthProvider>);
    expect(await screen.findByText('Friend invite detected. Email pre-filled from your invite.')).toBeTruthy();
    expect(calls()[0].path).toBe('/friends/email-invite/validate');
    const email = screen.getByLabelText('Email') as HTMLInputElement;
    expect(email.value).toBe('friend@b.example');
    expect(email.readOnly).toBe(true);
    type('Display name', ' Ann ');
    type('Password', 'Abcdefgh1!');
    type('Confirm password', 'Abcdefgh1!');
    submit('Sign up');
    await waitFor(() => expect(auth.register).toHaveBeenCalledWith('friend@b.example', 'Abcdefgh1!', 'Ann', { friendInviteToken: tok }));
    expect(localStorage.getItem('quillmar.onboarding.step:u1')).toBe('schedule');
  });

  it('drops an invite the service rejects', async () => {
    setAddress(`/register/?invite=${'i'.repeat(24)}`);
    service.answer('GET /friends/email-invite/validate', () => { throw httpError(404, {}); });
    render(<AuthProvider value={fakeAuth()}><RegisterPage /></AuthProvider>);
    expect(await screen.findByText('That invite link is invalid or expired. You can still create an account below.')).toBeTruthy();
    expect((screen.getByLabelText('Email') as HTMLInputElement).readOnly).toBe(false);
  });

  it.each([
    ['succeeds', null, 'schedule'],
    ['fails', new Error('oauth_timeout'), null],
  ])('clears the pending-onboarding marker when a Discord sign-up in the shell %s', async (_n, failure, step) => {
    installFakeShell();
    publicConfig = { supabaseUrl: 'https://auth.example', supabasePublishableKey: 'pk' };
    setAddress(`/register/?invite=${'i'.repeat(20)}`);
    service.answer('GET /friends/email-invite/validate', () => ({ invitedEmail: 'friend@b.example' }));
    let markerDuring: string | null = null;
    const loginWithDiscord = vi.fn(async () => {
      markerDuring = sessionStorage.getItem('quillmar:pendingOnboarding');
      if (failure) throw failure;
    });
    render(<AuthProvider value={fakeAuth({ loginWithDiscord })}><RegisterPage /></AuthProvider>);
    await screen.findByText('Friend invite detected. Email pre-filled from your invite.');
    submit(await screen.findByText('Sign up with Discord').then(() => 'Sign up with Discord'));
    await waitFor(() => expect((screen.getByRole('button', { name: 'Sign up with Discord' }) as HTMLButtonElement).disabled).toBe(false));
    expect(loginWithDiscord).toHaveBeenCalledWith({ friendInviteToken: 'i'.repeat(20) });
    expect(markerDuring).toBe('1');
    expect(sessionStorage.getItem('quillmar:pendingOnboarding')).toBeNull();
    expect(localStorage.getItem('quillmar.onboarding.step:u1')).toBe(step);
  });

  it('switches to the confirmation view', async () => {
    const register = vi.fn(async () => ({ needsEmailConfirmation: true as const }));
    render(<AuthProvider value={fakeAuth({ register })}><RegisterPage /></AuthProvider>);
    type('Display name', 'Ann');
    type('Email', 'a@b.example');
    type('Password', 'Abcdefgh1!');
    type('Confirm password', 'Abcdefgh1!');
    submit('Sign up');
    expect(await screen.findByText('Check your email')).toBeTruthy();
    expect(screen.getByRole('link', { name: 'Back to sign in' }).getAttribute('href')).toBe('/login/');
  });
});

describe('reset-password page', () => {
  it('reads the token from the fragment, drops the fragment and sends it', async () => {
    setAddress('/reset-password/?x=1#access_token=reset-tok&type=recovery');
    render(<ResetPasswordPage />);
    await screen.findByText('Set new password');
    expect(window.location.hash).toBe('');
    expect(window.location.pathname + window.location.search).toBe('/reset-password/?x=1');
    type('New password', 'Abcdefgh1!');
    type('Confirm password', 'Abcdefgh1!');
    submit('Update password');
    expect(await screen.findByText('Password updated')).toBeTruthy();
    expect(calls()).toEqual([{ method: 'POST', path: '/auth/reset-password', body: { accessToken: 'reset-tok', newPassword: 'Abcdefgh1!' } }]);
  });

  it.each([
    ['abc', 'abc', 'Password does not meet the requirements.'],
    ['Abcdefgh1!', 'Abcdefgh1?', 'Passwords do not match.'],
  ])('refuses %j / %j', async (pw, confirm, message) => {
    setAddress('/reset-password/#access_token=reset-tok');
    render(<ResetPasswordPage />);
    await screen.findByText('Set new password');
    type('New password', pw);
    type('Confirm password', confirm);
    submit('Update password');
    expect(await screen.findByText(message)).toBeTruthy();
    expect(calls()).toEqual([]);
  });

  it('waits for a link when there is no token', async () => {
    setAddress('/reset-password/');
    render(<ResetPasswordPage />);
    expect(await screen.findByText('Waiting for reset link')).toBeTruthy();
  });
});

describe('callback page', () => {
  const ACCESS = 'aaaaaaaaaa.bbbbbbbbbb';
  const tokens = `#access_token=${ACCESS}&refresh_token=rrrrrrrrrr`;

  it('completes a sign-in this session started, carrying the stored invite, and starts onboarding', async () => {
    markOAuthFlowStarted();
    sessionStorage.setItem('quillmar:oauth:friendInvite', 'inv-1');
    sessionStorage.setItem('quillmar:pendingOnboarding', '1');
    setAddress(`/auth/callback/${tokens}`);
    const auth = fakeAuth();
    render(<AuthProvider value={auth}><AuthCallbackPage /></AuthProvider>);
    await waitFor(() => expect(replace).toHaveBeenCalledWith('/dashboard/'));
    expect(calls()).toEqual([{ method: 'POST', path: '/auth/oauth/complete', body: { accessToken: ACCESS, refreshToken: 'rrrrrrrrrr', friendInviteToken: 'inv-1' } }]);
    expect(auth.applyOAuthSession).toHaveBeenCalled();
    expect(localStorage.getItem('quillmar.onboarding.step:u1')).toBe('schedule');
    expect(sessionStorage.length).toBe(0);
    expect(window.location.hash).toBe('');
  });

  it.each([
    ['no flow was started here', () => undefined],
    ['inside the shell', () => { markOAuthFlowStarted(); installFakeShell(); }],
  ])('refuses fragment tokens when %s', async (_n, arrange) => {
    arrange();
    setAddress(`/auth/callback/${tokens}`);
    const auth = fakeAuth();
    render(<AuthProvider value={auth}><AuthCallbackPage /></AuthProvider>);
    expect(await screen.findByText('Discord sign-in did not return authorization data.')).toBeTruthy();
    expect(calls()).toEqual([]);
    expect(auth.applyOAuthSession).not.toHaveBeenCalled();
    expect(replace).not.toHaveBeenCalled();
  });

  it('says a failure without a text of its own once', async () => {
    markOAuthFlowStarted();
    setAddress(`/auth/callback/${tokens}`);
    service.on('POST /auth/oauth/complete', () => json(500, {}));
    render(<AuthProvider value={fakeAuth()}><AuthCallbackPage /></AuthProvider>);
    expect(await screen.findAllByText('Discord sign-in failed. Please try again.')).toHaveLength(1);
    expect(screen.getByRole('link', { name: 'Back to sign in' })).toBeTruthy();
  });

  it('shows an error carried in the address as text', async () => {
    markOAuthFlowStarted();
    setAddress(`/auth/callback/?error_description=${encodeURIComponent('<img src=x onerror=alert(1)>')}`);
    render(<AuthProvider value={fakeAuth()}><AuthCallbackPage /></AuthProvider>);
    expect(await screen.findByText('<img src=x onerror=alert(1)>')).toBeTruthy();
    expect(document.querySelector('img[src="x"]')).toBeNull();
    expect(screen.getByRole('link', { name: 'Back to sign in' }).getAttribute('href')).toBe('/login/');
  });
});
