import { act, cleanup, configure, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { httpError, type FakeApi } from '../testing/fakeApi';

// The whole suite runs at once on a busy machine: give awaited screens time to appear.
configure({ asyncUtilTimeout: 10_000 });

const { state } = await vi.hoisted(async () => ({ state: { auth: (await import('../auth/fakeAuth')).fakeAuth() } }));

vi.mock('../auth/AuthState', async (orig) => ({ ...(await orig<typeof import('../auth/AuthState')>()), useAuth: () => state.auth }));
vi.mock('../oauth/PlatformStoreConnectPanel', () => ({
  PlatformStoreConnectPanel: (p: { platform: string; compact?: boolean; steamProviderId?: string }) => (
    <div data-testid={`store-${p.platform}`} data-compact={String(p.compact === true)} data-provider={p.steamProviderId ?? ''} />
  ),
}));
vi.mock('./DiscordOnboardingSetupPanel', () => ({
  DiscordOnboardingSetupPanel: (p: { returnPath: string }) => <div data-testid="discord-panel" data-return={p.returnPath} />,
}));

const { freshSetupService, renderWithClient, signedInAuth, USER } = await import('./testHarness');
const { OnboardingWizard } = await import('./OnboardingWizard');
const { translate } = await import('../i18n/translate');
const { getOnboardingStep, setOnboardingStep } = await import('./onboardingState');
const { pageRouter } = await import('../navigation/navigate');

const stepKey = `quillmar.onboarding.step:${USER.id}`;
const click = (name: string | RegExp) => fireEvent.click(screen.getByRole('button', { name }));

function at(url: string) {
  window.history.replaceState(null, '', url);
}

function show() {
  return renderWithClient(<OnboardingWizard />);
}

let service: FakeApi;

beforeEach(() => {
  service = freshSetupService();
  state.auth = signedInAuth();
  service.answer('GET /discord/configured', () => ({ configured: false }));
  at('/dashboard/');
});
afterEach(cleanup);

describe('when the wizard shows', () => {
  it.each([
    [null, false],
    ['done', false],
    ['bogus', false],
    ['schedule', true],
    ['games', true],
    ['discord', true],
    ['friends', true],
  ])('stored step %j shows it: %s', (stored, shown) => {
    if (stored) localStorage.setItem(stepKey, stored);
    show();
    expect(screen.queryByRole('dialog') !== null).toBe(shown);
  });

  it('is a modal without a close button, and "Exit to dashboard" completes setup', () => {
    setOnboardingStep('games', USER.id);
    at('/games/');
    show();
    const dialog = screen.getByRole('dialog');
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(screen.queryByRole('button', { name: /close/i })).toBeNull();
    click('Exit to dashboard');
    expect(getOnboardingStep(USER.id)).toBe('done');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('starts on the dashboard with onboarding=1 and drops the parameter without a history entry', () => {
    localStorage.setItem(stepKey, 'done');
    at('/dashboard/?onboarding=1');
    const before = window.history.length;
    show();
    expect(getOnboardingStep(USER.id)).toBe('schedule');
    expect(screen.getByRole('heading', { name: 'When do you usually play?' })).toBeTruthy();
    expect(window.location.pathname + window.location.search).toBe('/dashboard/');
    expect(window.history.length).toBe(before);
  });

  it('ignores onboarding=1 away from the dashboard', () => {
    at('/games/?onboarding=1');
    show();
    expect(getOnboardingStep(USER.id)).toBeNull();
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it("reads the new user's step when the user changes", () => {
    localStorage.setItem('quillmar.onboarding.step:u2', 'friends');
    const view = show();
    expect(screen.queryByRole('dialog')).toBeNull();
    state.auth = signedInAuth({ user: { ...USER, id: 'u2' } });
    view.rerender(<OnboardingWizard />);
    expect(screen.getByRole('heading', { name: 'Invite friends' })).toBeTruthy();
  });
});

describe('step "schedule"', () => {
  beforeEach(() => setOnboardingStep('schedule', USER.id));

  it('saves the chosen hours, refreshes the user and the schedule, and moves on', async () => {
    service.answer('PUT /users/me/onboarding-play-slots', () => ({}));
    const { container, invalidated } = show();
    fireEvent.click(container.querySelector('[data-day="4"][data-hour="20"]')!);
    fireEvent.click(container.querySelector('[data-day="1"][data-hour="19"]')!);
    click('Continue');
    expect((screen.getByRole('button', { name: translate('common.savingEllipsis') }) as HTMLButtonElement).disabled).toBe(true);
    await screen.findByRole('heading', { name: 'Add games' });
    expect(service.of('PUT', '/users/me/onboarding-play-slots')[0].body).toEqual({
      slots: [{ dayOfWeek: 1, hourUtc: 19 }, { dayOfWeek: 4, hourUtc: 20 }],
    });
    expect(invalidated).toContainEqual(['telemetry']);
    expect(state.auth.refreshUser).toHaveBeenCalled();
    expect(getOnboardingStep(USER.id)).toBe('games');
  });

  it('saves an empty choice too', async () => {
    show();
    click('Continue');
    await screen.findByRole('heading', { name: 'Add games' });
    expect(service.of('PUT', '/users/me/onboarding-play-slots')[0].body).toEqual({ slots: [] });
  });

  it.each([
    ['the service message', httpError(400, { message: 'Too many slots' }), 'Too many slots'],
    ['the fallback', httpError(500, {}), 'Could not save schedule.'],
    ['the network text', httpError(null), undefined],
  ])('a failed save shows %s and stays', async (_name, error, text) => {
    service.answer('PUT /users/me/onboarding-play-slots', () => {
      throw error;
    });
    show();
    click('Continue');
    const alert = await screen.findByRole('alert');
    if (text) expect(alert.textContent).toBe(text);
    else expect(alert.textContent).not.toBe('');
    expect(screen.getByRole('heading', { name: 'When do you usually play?' })).toBeTruthy();
    expect(getOnboardingStep(USER.id)).toBe('schedule');
  });

  it('"Skip for now" moves on without saving', () => {
    show();
    click('Skip for now');
    expect(screen.getByRole('heading', { name: 'Add games' })).toBeTruthy();
    expect(service.of('PUT', '/users/me/onboarding-play-slots')).toHaveLength(0);
  });
});

describe('step "games"', () => {
  beforeEach(() => setOnboardingStep('games', USER.id));

  it('shows the compact store cards, Steam with the onboarding provider id', () => {
    show();
    expect(screen.getByTestId('store-steam').dataset).toMatchObject({ compact: 'true', provider: 'steam-onboarding' });
    expect(screen.getByTestId('store-epic').dataset.compact).toBe('true');
  });

  it.each([
    ['configured', () => ({ configured: true }), 'Discord session invites', 'discord'],
    ['not configured', () => ({ configured: false }), 'Invite friends', 'friends'],
    [
      'unknown (the check failed)',
      () => {
        throw httpError(500);
      },
      'Invite friends',
      'friends',
    ],
  ])('with Discord %s "Continue" goes to %s', async (_name, answer, heading, step) => {
    service.answer('GET /discord/configured', answer);
    show();
    click('Continue');
    await screen.findByRole('heading', { name: heading });
    expect(getOnboardingStep(USER.id)).toBe(step);
  });

  it('"Add games later" continues the same way', async () => {
    show();
    click('Add games later');
    await screen.findByRole('heading', { name: 'Invite friends' });
  });

  it('continues by itself, once, as soon as a store is linked', async () => {
    service.answer('GET /platforms/status', () => [{ platform: 'epic', linked: true }]);
    show();
    await screen.findByRole('heading', { name: 'Invite friends' });
    expect(service.of('GET', '/discord/configured')).toHaveLength(1);
  });
});

describe('step "discord"', () => {
  it('shows the setup panel returning to the dashboard; both buttons go to friends', () => {
    for (const label of ['Continue', 'Skip for now']) {
      setOnboardingStep('discord', USER.id);
      show();
      expect(screen.getByTestId('discord-panel').dataset.return).toBe('/dashboard/');
      click(label);
      expect(getOnboardingStep(USER.id)).toBe('friends');
      cleanup();
    }
  });
});

describe('step "friends"', () => {
  beforeEach(() => setOnboardingStep('friends', USER.id));
  const type = (value: string) => fireEvent.change(screen.getByRole('textbox', { name: 'Email invite' }), { target: { value } });

  it('keeps "Send invitation" off while the field is blank', () => {
    show();
    type('   ');
    expect((screen.getByRole('button', { name: 'Send invitation' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it.each([
    // The friends page's own texts: "If they do not have Quillmar yet, ..." and "Invitation sent.".
    ['email_invite_sent', translate('friends.inviteEmailSent')],
    ['friend_request_sent', translate('friends.inviteSent')],
  ])('an answer of kind %s shows its text, clears the field and refreshes friends', async (kind, text) => {
    service.answer('POST /friends/email-invite', () => ({ kind }));
    const { invalidated } = show();
    type('  bo@example.com ');
    click('Send invitation');
    expect((await screen.findByRole('status')).textContent).toBe(text);
    expect(service.of('POST', '/friends/email-invite')[0].body).toEqual({ email: 'bo@example.com' });
    expect((screen.getByRole('textbox', { name: 'Email invite' }) as HTMLInputElement).value).toBe('');
    expect(invalidated).toContainEqual(['friends']);
  });

  it('a failed invite shows the fallback and keeps the address', async () => {
    service.answer('POST /friends/email-invite', () => {
      throw httpError(500, {});
    });
    show();
    type('bo@example.com');
    click('Send invitation');
    expect((await screen.findByRole('alert')).textContent).toBe(translate('friends.inviteFailed'));
    expect((screen.getByRole('textbox', { name: 'Email invite' }) as HTMLInputElement).value).toBe('bo@example.com');
  });

  it('shows the Discord panel and the friends link; "Finish" completes setup', () => {
    show();
    expect(screen.getByTestId('discord-panel').dataset.return).toBe('/dashboard/');
    expect(screen.getByRole('link', { name: 'Open Friends' }).getAttribute('href')).toBe('/friends/');
    click('Finish');
    expect(getOnboardingStep(USER.id)).toBe('done');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('a step change clears the message', async () => {
    service.answer('POST /friends/email-invite', () => {
      throw httpError(500, {});
    });
    setOnboardingStep('discord', USER.id);
    show();
    click('Continue');
    type('x@example.com');
    click('Send invitation');
    await screen.findByRole('alert');
    click('Exit to dashboard');
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

describe('results of links made in a browser', () => {
  const long = 'x'.repeat(250);
  it.each([
    ['steamLinked=1', 'Steam account connected. You can sync library below.', 'status'],
    ['steamError=steam_already_linked', 'This Steam account is already linked to another Quillmar user.', 'alert'],
    ['steamError=Profile%20is%20private', 'Profile is private', 'alert'],
    [`steamError=${long}`, 'Steam sign-in did not complete. You can try again from Library, or continue setup and connect Steam later.', 'alert'],
    ['steamError=', 'Steam sign-in did not complete. You can try again from Library, or continue setup and connect Steam later.', 'alert'],
    ['discordLinked=1', 'Discord connected for session invites.', 'status'],
    ['discordError=access_denied', 'Could not connect Discord. You can try again here or in Settings later.', 'alert'],
  ] as const)('%s shows its message and leaves the address at /dashboard/', async (query, text, role) => {
    setOnboardingStep('games', USER.id);
    at(`/dashboard/?${query}`);
    show();
    expect((await screen.findByRole(role)).textContent).toBe(text);
    expect(window.location.pathname + window.location.search).toBe('/dashboard/');
  });

  it('refreshes the user and the stores after a Steam link', async () => {
    setOnboardingStep('games', USER.id);
    at('/dashboard/?steamLinked=1');
    const { invalidated } = show();
    await act(async () => {});
    expect(state.auth.refreshUser).toHaveBeenCalled();
    expect(invalidated).toEqual(expect.arrayContaining([['platforms'], ['games']]));
  });

  it('decodes steamError once, as the address carries it', async () => {
    setOnboardingStep('games', USER.id);
    at('/dashboard/?steamError=100%2525%20off');
    show();
    expect((await screen.findByRole('alert')).textContent).toBe('100%25 off');
  });

  // The address is cleaned whether or not the setup shows; its message waits for a step.
  it.each([
    ['/dashboard/?steamLinked=1', ['platforms']],
    ['/dashboard/?steamError=steam_openid_failed', []],
    ['/dashboard/?discordLinked=1', ['discord', 'status']],
    ['/dashboard/?discordError=access_denied', []],
  ])('with no step active, %s is read and the address goes back to /dashboard/', async (url, refreshed) => {
    localStorage.setItem(stepKey, 'done');
    at(url);
    const { invalidated } = show();
    await waitFor(() => expect(window.location.pathname + window.location.search).toBe('/dashboard/'));
    expect(screen.queryByRole('dialog')).toBeNull();
    if (refreshed.length) expect(invalidated).toContainEqual(refreshed);
  });

  it('sends a Steam result read on another tab to /dashboard/', async () => {
    const replace = vi.spyOn(pageRouter, 'replace').mockImplementation(() => {});
    localStorage.setItem(stepKey, 'done');
    at('/games/?steamLinked=1');
    show();
    await waitFor(() => expect(replace).toHaveBeenCalledWith('/dashboard/'));
    replace.mockRestore();
  });

  // The account page sends a Discord link back to where it started, and session creation
  // restores its draft from the same parameters: those pages read them themselves.
  it.each(['/account/?discordLinked=1', '/account/?discordError=access_denied', '/sessions/new/?discordLinked=1'])(
    'leaves %s to its page',
    async (url) => {
      setOnboardingStep('games', USER.id);
      at(url);
      show();
      await act(async () => {});
      expect(window.location.pathname + window.location.search).toBe(url);
      expect(screen.queryByRole('status')).toBeNull();
      expect(screen.queryByRole('alert')).toBeNull();
    },
  );

  it('reads the address once: a later step keeps no stale message', async () => {
    setOnboardingStep('schedule', USER.id);
    at('/dashboard/?discordError=x');
    show();
    await waitFor(() => expect(screen.getByRole('alert')).toBeTruthy());
    click('Skip for now');
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
