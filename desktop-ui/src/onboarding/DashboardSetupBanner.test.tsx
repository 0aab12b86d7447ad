import { act, cleanup, configure, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { httpError, type FakeApi } from '../testing/fakeApi';

// The whole suite runs at once on a busy machine: give awaited screens time to appear.
configure({ asyncUtilTimeout: 10_000 });

const { state } = await vi.hoisted(async () => ({ state: { auth: (await import('../auth/fakeAuth')).fakeAuth() } }));

vi.mock('../auth/AuthState', async (orig) => ({ ...(await orig<typeof import('../auth/AuthState')>()), useAuth: () => state.auth }));
vi.mock('./DiscordOnboardingSetupPanel', () => ({
  DiscordOnboardingSetupPanel: (p: { returnPath: string }) => <div data-testid="discord-panel" data-return={p.returnPath} />,
}));

const { freshSetupService, renderWithClient, signedInAuth, USER } = await import('./testHarness');
const { DashboardSetupBanner } = await import('./DashboardSetupBanner');
const { translate } = await import('../i18n/translate');

const PROGRESS = `quillmar.dashboard-setup.progress:${USER.id}`;
const DISMISSED = `quillmar.dashboard-setup-banner.dismissed:${USER.id}`;
const click = (name: string | RegExp) => fireEvent.click(screen.getByRole('button', { name }));
const linked = (platform: string) => () => [{ platform, linked: true }];

function show(onAddGames = vi.fn()) {
  const view = renderWithClient(<DashboardSetupBanner onAddGames={onAddGames} />);
  return { ...view, onAddGames };
}

const bannerStep = () => document.querySelector('.setup-banner')?.getAttribute('data-step') ?? null;

let service: FakeApi;

beforeEach(() => {
  service = freshSetupService();
  state.auth = signedInAuth();
});
afterEach(cleanup);

describe('which step the banner shows', () => {
  it.each([
    { progress: null, stores: [], step: '1' },
    { progress: '1', stores: [], step: '1' },
    { progress: '2', stores: [], step: '1' },
    { progress: '1', stores: [{ platform: 'steam', linked: true }], step: '2' },
    { progress: '0', stores: [{ platform: 'epic', linked: true }], step: '2' },
    { progress: '2', stores: [{ platform: 'steam', linked: true }], step: '3' },
    { progress: '3', stores: [], step: null },
    { progress: '7', stores: [{ platform: 'steam', linked: true }], step: null },
    { progress: 'abc', stores: [], step: '1' },
    { progress: '-4', stores: [{ platform: 'steam', linked: true }], step: '2' },
    { progress: '2.5', stores: [{ platform: 'steam', linked: true }], step: '2' },
    { progress: '1', stores: [{ platform: 'gog', linked: true }], step: '1' },
    { progress: '1', stores: [{ platform: 'steam', linked: false }], step: '1' },
  ])('progress $progress with $stores: step $step', async ({ progress, stores, step }) => {
    if (progress !== null) localStorage.setItem(PROGRESS, progress);
    service.answer('GET /platforms/status', () => stores);
    const { client } = show();
    await waitFor(() => expect(client.getQueryState(['platforms', 'status'])?.status).toBe('success'));
    await act(async () => {});
    expect(bannerStep()).toBe(step);
  });

  it('shows "Step {current} of {total}" and fills that many parts of the bar', async () => {
    service.answer('GET /platforms/status', linked('steam'));
    show();
    await screen.findByText('Invite friends');
    expect(screen.getByText(translate('common.stepOf', { current: 2, total: 3 }))).toBeTruthy();
    expect(document.querySelectorAll('.setup-banner__segment')).toHaveLength(3);
    expect(document.querySelectorAll('.setup-banner__segment--filled')).toHaveLength(2);
  });

  it('stays hidden for the browser session once dismissed', () => {
    show();
    click(translate('common.dismiss'));
    expect(bannerStep()).toBeNull();
    expect(sessionStorage.getItem(DISMISSED)).toBe('1');
    cleanup();
    show();
    expect(bannerStep()).toBeNull();
  });
});

describe('step 1', () => {
  it('"Continue" opens the add-game dialog and "All games" links to the library', () => {
    const { onAddGames } = show();
    expect(screen.getByText('Connect your stores')).toBeTruthy();
    expect(screen.getByText('Link Steam and Epic to sync your library into one list.')).toBeTruthy();
    click('Continue');
    expect(onAddGames).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('link', { name: 'All games' }).getAttribute('href')).toBe('/games/');
  });
});

describe('step 2', () => {
  beforeEach(() => service.answer('GET /platforms/status', linked('steam')));
  const type = (value: string) => fireEvent.change(screen.getByRole('textbox'), { target: { value } });

  it('shows the invite form, the friends link and the Discord panel returning to the dashboard', async () => {
    show();
    await screen.findByText('Send an email invite or finish Discord setup so session invites can reach friends in DMs.');
    expect((screen.getByRole('button', { name: 'Send invitation' }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByRole('link', { name: 'Open Friends' }).getAttribute('href')).toBe('/friends/');
    expect(screen.getByTestId('discord-panel').dataset.return).toBe('/dashboard/');
  });

  it('a sent invite clears the field, stores progress 2 and shows step 3 with the message', async () => {
    service.answer('POST /friends/email-invite', () => ({ kind: 'email_invite_sent' }));
    show();
    await screen.findByText('Invite friends');
    type(' bo@example.com ');
    click('Send invitation');
    expect((await screen.findByRole('status')).textContent).toBe(translate('friends.inviteEmailSent'));
    expect(service.of('POST', '/friends/email-invite')[0].body).toEqual({ email: 'bo@example.com' });
    expect(localStorage.getItem(PROGRESS)).toBe('2');
    expect(bannerStep()).toBe('3');
  });

  it('a failed invite keeps the step and shows the service message', async () => {
    service.answer('POST /friends/email-invite', () => {
      throw httpError(400, { message: 'That is you.' });
    });
    show();
    await screen.findByText('Invite friends');
    type('ana@example.com');
    click('Send invitation');
    expect((await screen.findByRole('alert')).textContent).toBe('That is you.');
    expect(localStorage.getItem(PROGRESS)).toBeNull();
    expect(bannerStep()).toBe('2');
  });

  it('"Skip for now" stores progress 2', async () => {
    show();
    await screen.findByText('Invite friends');
    click('Skip for now');
    expect(localStorage.getItem(PROGRESS)).toBe('2');
    expect(bannerStep()).toBe('3');
  });
});

describe('step 3', () => {
  beforeEach(() => {
    service.answer('GET /platforms/status', linked('epic'));
    localStorage.setItem(PROGRESS, '2');
  });

  it.each([
    ['link', 'Plan a session'],
    ['button', 'Done for now'],
  ] as const)('"%s" %s stores progress 3 and hides the banner', async (role, name) => {
    show();
    await screen.findByText('Pick a game, a time, and send invites. Friends can accept in the app or via Discord.');
    const target = screen.getByRole(role, { name });
    if (role === 'link') expect(target.getAttribute('href')).toBe('/sessions/new/');
    fireEvent.click(target);
    expect(localStorage.getItem(PROGRESS)).toBe('3');
    expect(bannerStep()).toBeNull();
  });
});
