import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { markAuthSessionReady, resetAuthSessionGateForTest } from '../api';
import { LauncherTabContext } from '../components/launcherContexts';
import { installFakeApi, json, type FakeApi } from '../testing/fakeApi';
import { installFakeShell, removeFakeShell, type FakeShell } from '../testing/fakeShell';
import type { AuthUser } from '../auth/userCache';
import { configureDiagnostics, resetDiagnosticsForTest, type DiagLogRecord } from '../diagnostics/logger';
import { translate } from '../i18n/translate';
import type { LauncherTab } from '../navigation/hrefs';
import { pageRouter } from '../navigation/navigate';
import type { OfflineSyncStatus } from '../offline/replay';
import { offlineSyncLineKey } from './ActivitySection';
import { AccountPageBody } from './AccountPage';
import { linkedAccountText } from './PlatformsSection';
import { DISCORD_LINK_RETURN_STORAGE_KEY } from '../oauth/links';
import { handleDiscordReturn } from './discordReturn';

const links = vi.hoisted(() => ({ connect: vi.fn() }));
vi.mock('../oauth/links', async (original) => ({
  ...(await original<typeof import('../oauth/links')>()),
  connectDiscordSessionInvites: links.connect,
}));

const USER: AuthUser = {
  id: 'u-1',
  email: 'Ana@Example.com',
  displayName: 'Ana Lima',
  avatarUrl: null,
  createdAt: '2026-01-01T00:00:00Z',
  shareActivityScheduleWithFriends: true,
  activityTimezone: null,
};

const PREFS = {
  emailEnabled: true,
  inAppEnabled: true,
  desktopOsEnabled: false,
  reminderOffsetsMinutes: [60],
  startingSoonOffsetMinutes: 15,
  eventChannelPrefs: {
    sessionInvite: { email: true, discord: false, inApp: true, desktopOs: false },
    sessionReminder: { email: true, discord: false, inApp: true, desktopOs: true },
    sessionRsvpHost: { email: false, discord: false, inApp: true, desktopOs: false },
    sessionVoteHost: { email: false, discord: false, inApp: true, desktopOs: false },
    friendRequest: { email: true, inApp: true, desktopOs: false },
    sessionStartingSoon: { inApp: true, desktopOs: true },
  },
};

type Answer = { value: unknown } | { error: string };

/** The shell answering each command from a table; any other command fails as unknown. */
function installShell(answers: Record<string, Answer> = {}): FakeShell {
  const shell = installFakeShell({ strict: true });
  for (const [cmd, answer] of Object.entries(answers)) {
    if ('error' in answer) shell.failing.set(cmd, answer.error);
    else shell.answerValue(cmd, answer.value);
  }
  return shell;
}

const NO_LOGS = { logDir: '/logs', correlationId: null, files: [] };

/** The shell of the desktop settings: not started at login, `logs` as the logs status, and the test's other answers. */
function installDesktopShell(logs: unknown = NO_LOGS, more: Record<string, Answer> = {}): FakeShell {
  return installShell({
    get_startup_preferences: { value: { launchOnStartup: false, startMinimized: true } },
    diag_logs_status: { value: logs },
    ...more,
  });
}

// A loaded machine can take well over the default second to settle a few requests.
configure({ asyncUtilTimeout: 10_000 });

let api: FakeApi;
let records: DiagLogRecord[];

beforeEach(() => {
  resetAuthSessionGateForTest();
  markAuthSessionReady();
  api = installFakeApi();
  api.on('GET /users/me/notification-preferences', () => json(200, PREFS));
  api.on('GET /discord/configured', () => json(200, { configured: false }));
  api.on('GET /platforms/status', () => json(200, []));
  links.connect.mockReset();
  records = [];
  resetDiagnosticsForTest();
  configureDiagnostics({ sink: (r) => void records.push(r), minLevel: 'DEBUG' });
});

afterEach(() => {
  cleanup();
  removeFakeShell();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  window.sessionStorage.clear();
});

function renderPage(user: AuthUser = USER) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const refreshUser = vi.fn(async () => {});
  const logout = vi.fn(async () => {});
  const view = render(
    <QueryClientProvider client={client}>
      <AccountPageBody user={user} refreshUser={refreshUser} logout={logout} />
    </QueryClientProvider>,
  );
  return { ...view, client, refreshUser, logout };
}

const section = (id: string) => within(document.querySelector<HTMLElement>(`[data-section="${id}"]`)!);
// The page's one message, wherever the action that set it placed it.
const pageMessage = () => [...document.querySelectorAll('.account-page__message')].map((m) => m.textContent).join('');
const button = (scope: ReturnType<typeof within>, name: string) => scope.getByRole('button', { name }) as HTMLButtonElement;

describe('desktop start-up setting', () => {
  it.each([
    [true, { launchOnStartup: true, startMinimized: true }],
    [false, { launchOnStartup: false, startMinimized: false }],
  ])('ticked %s: sends both members the same and shows the stored answer', async (ticked, sent) => {
    const shell = installShell({
      get_startup_preferences: { value: { launchOnStartup: !ticked, startMinimized: true } },
      set_startup_preferences: { value: sent },
      diag_logs_status: { value: { logDir: '/logs', correlationId: null, files: [] } },
    });
    renderPage();
    const desktop = section('desktop');
    const box = desktop.getByRole('checkbox', { name: /Start Quillmar when Windows starts/ }) as HTMLInputElement;
    await waitFor(() => expect(box.disabled).toBe(false));
    expect(box.checked).toBe(!ticked);
    fireEvent.click(box);
    fireEvent.click(button(desktop, 'Save desktop settings'));
    await waitFor(() => expect(pageMessage()).toBe('Desktop settings saved.'));
    expect(shell.args('set_startup_preferences')).toEqual([{ preferences: sent }]);
    expect(box.checked).toBe(ticked);
  });

  it('keeps both controls disabled until the stored setting is read', async () => {
    let answer: (v: unknown) => void = () => {};
    const shell = installShell({ diag_logs_status: { value: { logDir: '/logs', correlationId: null, files: [] } } });
    shell.answer('get_startup_preferences', () => new Promise((r) => (answer = r)));
    renderPage();
    const desktop = section('desktop');
    const box = desktop.getByRole('checkbox', { name: /Start Quillmar/ }) as HTMLInputElement;
    expect([box.disabled, button(desktop, 'Save desktop settings').disabled]).toEqual([true, true]);
    answer({ launchOnStartup: true, startMinimized: true });
    await waitFor(() => expect(box.disabled).toBe(false));
    expect(box.checked).toBe(true);
  });

  it('logs a failed read and shows the defaults; logs a failed save and says only that it failed', async () => {
    installShell({
      get_startup_preferences: { error: 'Could not read settings' },
      set_startup_preferences: { error: 'Could not enable autostart: denied' },
      diag_logs_status: { value: { logDir: '/logs', correlationId: null, files: [] } },
    });
    renderPage();
    const desktop = section('desktop');
    const box = desktop.getByRole('checkbox', { name: /Start Quillmar/ }) as HTMLInputElement;
    await waitFor(() => expect(box.disabled).toBe(false));
    expect(box.checked).toBe(false);
    const read = records.find((r) => r.event === 'get_startup_preferences_failed');
    expect(read).toMatchObject({ level: 'WARN', module: 'ui.startup', errorCode: 'QM-UI-IPC-001' });
    fireEvent.click(box);
    fireEvent.click(button(desktop, 'Save desktop settings'));
    await waitFor(() => expect(records.some((r) => r.event === 'set_startup_preferences_failed')).toBe(true));
    expect(records.find((r) => r.event === 'set_startup_preferences_failed')).toMatchObject({
      level: 'ERROR',
      module: 'ui.startup',
      errorCode: 'QM-UI-IPC-001',
    });
    await waitFor(() => expect(pageMessage()).toBe('Something went wrong.'));
    expect(pageMessage()).not.toContain('autostart');
  });

  it('outside the shell: defaults, saving calls nothing and succeeds, no support package', async () => {
    renderPage();
    const desktop = section('desktop');
    const box = desktop.getByRole('checkbox', { name: /Start Quillmar/ }) as HTMLInputElement;
    await waitFor(() => expect(box.disabled).toBe(false));
    fireEvent.click(box);
    fireEvent.click(button(desktop, 'Save desktop settings'));
    await waitFor(() => expect(pageMessage()).toBe('Desktop settings saved.'));
    expect(desktop.queryByRole('button', { name: 'Export support package' })).toBeNull();
    expect(desktop.queryByRole('button', { name: 'Open log files folder' })).toBeNull();
  });
});

describe('support package and logs', () => {
  const logsStatus = {
    logDir: '/home/ana/.local/share/Quillmar/logs',
    correlationId: 'c0ffee00-1111-4222-8333-444455556666',
    files: [
      { name: 'app.log', sizeBytes: 100 },
      { name: 'ipc.log', sizeBytes: 1536 },
    ],
  };

  it('lists the log files in whole KB (a 100-byte log is "1 KB") with the support reference', async () => {
    installDesktopShell(logsStatus);
    renderPage();
    const box = await waitFor(() => {
      const el = document.querySelector<HTMLElement>('[data-logs-box]');
      if (!el) throw new Error('no logs box yet');
      return el;
    });
    expect([...box.querySelectorAll('li')].map((li) => li.textContent)).toEqual(['app.log (1 KB)', 'ipc.log (2 KB)']);
    expect(box.textContent).toContain(logsStatus.logDir);
    expect(box.textContent).toContain(`Support reference: ${logsStatus.correlationId}`);
  });

  it('says so when there are no log files yet', async () => {
    installDesktopShell();
    renderPage();
    expect(await screen.findByText('No log files yet. Use Quillmar for a few minutes, then check again.')).toBeTruthy();
    expect(document.querySelector('[data-logs-box]')?.textContent).not.toContain('Support reference');
  });

  it('reads the logs status again each time the account tab is shown, not while it is hidden', async () => {
    const shell = installDesktopShell(logsStatus);
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    const inTab = (activeTab: LauncherTab) => (
      <QueryClientProvider client={client}>
        <LauncherTabContext.Provider
          value={{ activeTab, setActiveTab: () => {}, useClientTabs: true, clientRoute: undefined, setClientRoute: () => {} }}
        >
          <AccountPageBody user={USER} refreshUser={async () => {}} logout={async () => {}} />
        </LauncherTabContext.Provider>
      </QueryClientProvider>
    );
    const view = render(inTab('games'));
    await screen.findByText('Profile');
    expect(shell.args('diag_logs_status')).toHaveLength(0);
    view.rerender(inTab('account'));
    await screen.findByText('app.log (1 KB)');
    expect(shell.args('diag_logs_status')).toHaveLength(1);
    view.rerender(inTab('dashboard'));
    view.rerender(inTab('account'));
    await waitFor(() => expect(shell.args('diag_logs_status')).toHaveLength(2));
  });

  it('exports into the log folder and shows the path; the logs status is read again at start and end', async () => {
    const path = '/home/ana/.local/share/Quillmar/logs/quillmar-diagnostics-20261216-120000.zip';
    const shell = installDesktopShell(logsStatus, { export_diagnostics_zip: { value: path } });
    renderPage();
    await screen.findByText('app.log (1 KB)');
    fireEvent.click(button(section('desktop'), 'Export support package'));
    await waitFor(() => expect(pageMessage()).toBe(`Support package saved: ${path}`));
    expect(shell.args('export_diagnostics_zip')).toEqual([{ destination: null }]);
    await waitFor(() => expect(shell.args('diag_logs_status')).toHaveLength(3));
    expect(records.find((r) => r.event === 'export_completed')).toMatchObject({
      level: 'INFO',
      module: 'ui.diagnostics',
      context: { pathLength: path.length },
    });
  });

  it('a failed export is logged and shown; a failed folder opening is shown', async () => {
    installDesktopShell(logsStatus, {
      export_diagnostics_zip: { error: 'No space left on device (os error 28)' },
      diag_open_logs_folder: { error: 'xdg-open failed' },
    });
    renderPage();
    await screen.findByText('app.log (1 KB)');
    const desktop = section('desktop');
    fireEvent.click(button(desktop, 'Export support package'));
    await waitFor(() => expect(pageMessage()).toBe('Could not export the support package. Please try again.'));
    expect(records.find((r) => r.event === 'export_failed')).toMatchObject({ level: 'ERROR', module: 'ui.diagnostics', errorCode: 'QM-UI-IPC-001' });
    expect(button(desktop, 'Export support package').disabled).toBe(false);
    fireEvent.click(button(desktop, 'Open log files folder'));
    await waitFor(() => expect(pageMessage()).toBe('Could not open the logs folder.'));
  });

  it('composes the bug mail with the support reference and opens it through the shell', async () => {
    const shell = installDesktopShell(logsStatus, { open_url_in_system_browser: { value: null } });
    renderPage();
    await screen.findByText('app.log (1 KB)');
    fireEvent.click(button(section('help'), 'Report a bug'));
    await waitFor(() => expect(shell.args('open_url_in_system_browser')).toHaveLength(1));
    const url = String(shell.args('open_url_in_system_browser')[0].url);
    expect(url.startsWith('mailto:')).toBe(true);
    const body = new URLSearchParams(url.slice(url.indexOf('?') + 1)).get('body') ?? '';
    expect(body).toContain(`Platform: desktop\nSupport reference: ${logsStatus.correlationId}`);
    expect(body).toContain('Tip: attach the support package ZIP');
  });
});

describe('profile and sharing', () => {
  it('sends the trimmed name, null for a blank link and a blank zone, then refreshes the user', async () => {
    api.on('PATCH /users/me', () => json(200, {}));
    const { refreshUser } = renderPage();
    const profile = section('profile');
    fireEvent.change(profile.getByLabelText('Display name'), { target: { value: '  Ana B  ' } });
    fireEvent.change(profile.getByLabelText('Profile picture link'), { target: { value: '   ' } });
    fireEvent.click(section('activity').getByRole('checkbox', { name: 'Let friends see when I usually play' }));
    fireEvent.change(section('activity').getByLabelText('Time zone (optional)'), { target: { value: '  ' } });
    fireEvent.click(button(profile, 'Save profile'));
    await waitFor(() => expect(pageMessage()).toBe('Profile saved.'));
    expect(api.seen.find((r) => r.method === 'PATCH' && r.url.pathname.endsWith('/users/me'))?.body).toEqual({
      displayName: 'Ana B',
      avatarUrl: null,
      shareActivityScheduleWithFriends: false,
      activityTimezone: null,
    });
    expect(refreshUser).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['A', true],
    ['  A  ', true],
    ['Al', false],
  ])('display name %j: save disabled %s', (name, disabled) => {
    renderPage();
    const profile = section('profile');
    fireEvent.change(profile.getByLabelText('Display name'), { target: { value: name } });
    expect(button(profile, 'Save profile').disabled).toBe(disabled);
  });

  it.each([
    [400, { message: 'Display name is taken' }, 'Display name is taken'],
    [500, {}, 'Something went wrong.'],
  ])('an API error %i shows %j', async (status, body, shown) => {
    api.on('PATCH /users/me', () => json(status, body));
    renderPage();
    fireEvent.click(button(section('profile'), 'Save profile'));
    await waitFor(() => expect(pageMessage()).toBe(shown));
    expect((section('profile').getByLabelText('Display name') as HTMLInputElement).value).toBe('Ana Lima');
  });

  it('resets the fields when the user record changes', () => {
    const { rerender, client } = renderPage();
    const name = section('profile').getByLabelText('Display name') as HTMLInputElement;
    fireEvent.change(name, { target: { value: 'Draft' } });
    rerender(
      <QueryClientProvider client={client}>
        <AccountPageBody user={{ ...USER, displayName: 'Ana Nova', activityTimezone: 'Europe/Warsaw' }} refreshUser={async () => {}} logout={async () => {}} />
      </QueryClientProvider>,
    );
    expect(name.value).toBe('Ana Nova');
    expect((section('activity').getByLabelText('Time zone (optional)') as HTMLInputElement).value).toBe('Europe/Warsaw');
  });

  it.each<[Partial<OfflineSyncStatus>, string | null]>([
    [{ lastError: 'offline-sync-failed', pendingCount: 0 }, 'account.activity.playtimeError'],
    [{ pendingCount: 0, syncing: true }, null],
    [{ pendingCount: 3, syncing: true }, 'account.activity.playtimeSaving'],
    [{ pendingCount: 3, syncing: false }, 'account.activity.playtimeOffline'],
  ])('offline sync status %j gives the line %s', (status, key) => {
    const base: OfflineSyncStatus = { syncing: false, pendingCount: 0, oldestPendingAgeMs: null, lastAttemptAt: null, lastSuccessAt: null, lastError: null };
    expect(offlineSyncLineKey({ ...base, ...status })).toBe(key);
  });
});

describe('buttons while their action runs', () => {
  const never = () => new Promise<never>(() => {});
  const startupShell = () => {
    const shell = installDesktopShell();
    // The save never answers.
    shell.answer('set_startup_preferences', never);
    return shell;
  };
  it.each<[string, string, string, () => void, () => Promise<void>]>([
    ['profile', 'Save profile', 'Saving...', () => api.on('PATCH /users/me', never), async () => {}],
    ['desktop', 'Save desktop settings', 'Saving...', startupShell, async () => {}],
    [
      'notifications',
      'Save notification settings',
      'Saving...',
      () => api.on('PATCH /users/me/notification-preferences', never),
      // Saving needs a change.
      async () => void fireEvent.click(await section('notifications').findByRole('switch', { name: 'Email' })),
    ],
    [
      'discord',
      'Connect Discord for invites',
      'Connecting...',
      () => {
        api.on('GET /discord/configured', () => json(200, { configured: true }));
        api.on('GET /discord/status', () => json(200, { linked: false }));
        links.connect.mockImplementation(never);
      },
      async () => void (await screen.findByRole('button', { name: 'Connect Discord for invites' })),
    ],
  ])('%s: "%s" reads %j and is disabled', async (id, label, pending, arrange, prepare) => {
    arrange();
    renderPage();
    await prepare();
    await waitFor(() => expect(button(section(id), label).disabled).toBe(false));
    fireEvent.click(button(section(id), label));
    expect((await section(id).findByRole('button', { name: pending })).hasAttribute('disabled')).toBe(true);
  });
});

describe('e-mail change', () => {
  it.each([
    [' ana@example.COM ', 'password1', true],
    ['new@example.com', 'passwor', true],
    ['new@example.com', 'password', false],
  ])('new address %j with password %j: disabled %s', (email, password, disabled) => {
    renderPage();
    const s = section('email');
    fireEvent.change(s.getByLabelText('New email'), { target: { value: email } });
    fireEvent.change(s.getByLabelText('Current password'), { target: { value: password } });
    expect(button(s, 'Update email').disabled).toBe(disabled);
  });

  it('sends the trimmed address with the password, then clears the password', async () => {
    api.on('PATCH /users/me/email', () => json(200, {}));
    const { refreshUser } = renderPage();
    const s = section('email');
    fireEvent.change(s.getByLabelText('New email'), { target: { value: ' new@example.com ' } });
    fireEvent.change(s.getByLabelText('Current password'), { target: { value: 'correct horse' } });
    fireEvent.click(button(s, 'Update email'));
    await waitFor(() => expect(pageMessage()).toBe('Email address updated.'));
    expect(api.seen.find((r) => r.url.pathname.endsWith('/users/me/email'))?.body).toEqual({ email: 'new@example.com', password: 'correct horse' });
    expect((s.getByLabelText('Current password') as HTMLInputElement).value).toBe('');
    expect(refreshUser).toHaveBeenCalled();
  });
});

describe('account deletion', () => {
  it('asks, sends the password in the body, signs out, then goes to /login/', async () => {
    const order: string[] = [];
    api.on('DELETE /users/me', () => {
      order.push('delete');
      return json(200, {});
    });
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(true);
    const replace = vi.spyOn(pageRouter, 'replace').mockImplementation((href) => void order.push(`replace ${href}`));
    const { logout } = renderPage();
    logout.mockImplementation(async () => void order.push('logout'));
    const s = section('delete');
    const del = button(s, 'Delete account');
    fireEvent.change(s.getByLabelText('Password'), { target: { value: 'short7!' } });
    expect(del.disabled).toBe(true);
    fireEvent.change(s.getByLabelText('Password'), { target: { value: 'long enough' } });
    fireEvent.click(del);
    await waitFor(() => expect(replace).toHaveBeenCalled());
    expect(confirm).toHaveBeenCalledWith('Delete Quillmar account permanently? This action cannot be undone.');
    expect(api.seen.find((r) => r.method === 'DELETE')?.body).toEqual({ password: 'long enough' });
    expect(order).toEqual(['delete', 'logout', 'replace /login/']);
  });

  it('sends nothing when the question is declined, and stays signed in when the service refuses', async () => {
    api.on('DELETE /users/me', () => json(401, { message: 'Wrong password' }));
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    const replace = vi.spyOn(pageRouter, 'replace').mockImplementation(() => {});
    const { logout } = renderPage();
    const s = section('delete');
    fireEvent.change(s.getByLabelText('Password'), { target: { value: 'long enough' } });
    fireEvent.click(button(s, 'Delete account'));
    await waitFor(() => expect(confirm).toHaveBeenCalled());
    expect(api.count('DELETE /users/me')).toBe(0);
    confirm.mockReturnValue(true);
    fireEvent.click(button(s, 'Delete account'));
    await waitFor(() => expect(pageMessage()).not.toBe(''));
    expect(api.count('DELETE /users/me')).toBeGreaterThanOrEqual(1);
    expect(logout).not.toHaveBeenCalled();
    expect(replace).not.toHaveBeenCalled();
  });
});

describe('notification settings', () => {
  async function ready() {
    renderPage();
    await screen.findByText('Choose how Quillmar notifies you about sessions, friends, and reminders. For Discord messages, link your account in the Discord section below. Select your options, then save once.');
    return section('notifications');
  }

  const discordBoxes = () => [...document.querySelectorAll<HTMLLabelElement>('[data-section="notifications"] [data-channel="discord"]')];

  it('shows no Discord box while Discord is not configured', async () => {
    const s = await ready();
    await waitFor(() => expect(api.count('GET /discord/configured')).toBe(1));
    expect(s.getAllByText('Email').length).toBeGreaterThan(0);
    expect(discordBoxes()).toEqual([]);
    expect(s.queryByText(/connect Discord below/)).toBeNull();
  });

  it('disables the Discord boxes while Discord is configured but not linked and says where to connect it', async () => {
    api.on('GET /discord/configured', () => json(200, { configured: true }));
    api.on('GET /discord/status', () => json(200, { linked: false }));
    const s = await ready();
    await waitFor(() => expect(discordBoxes()).toHaveLength(3));
    expect(discordBoxes().map((l) => l.closest('[data-event]')?.getAttribute('data-event'))).toEqual(['sessionInvite', 'sessionReminder', 'sessionRsvpHost']);
    for (const l of discordBoxes()) {
      expect(l.textContent).toBe('Discord (connect Discord below)');
      expect(l.querySelector('input')!.disabled).toBe(true);
    }
    expect(s.queryByText('Votes on your game picks')).toBeNull();
  });

  it('keeps the reminder offsets sorted, leaves [60] after the last one, and saves the six members', async () => {
    api.on('PATCH /users/me/notification-preferences', (req) => json(200, req.body));
    const s = await ready();
    const save = button(s, 'Save notification settings');
    expect(save.disabled).toBe(true);
    expect(s.queryByText('You have unsaved changes.')).toBeNull();
    fireEvent.click(s.getByRole('button', { name: '15m' }));
    fireEvent.click(s.getByRole('button', { name: '24h' }));
    expect(s.getByText('You have unsaved changes.')).toBeTruthy();
    fireEvent.click(s.getByRole('button', { name: '24h' }));
    fireEvent.click(s.getByRole('button', { name: '15m' }));
    fireEvent.click(s.getByRole('button', { name: '1h' }));
    expect(s.getByRole('button', { name: '1h' }).getAttribute('aria-pressed')).toBe('true');
    // Back to the loaded value: nothing to save.
    expect(save.disabled).toBe(true);
    fireEvent.click(s.getByRole('button', { name: '24h' }));
    fireEvent.change(s.getByRole('combobox'), { target: { value: '30' } });
    fireEvent.click(s.getByRole('switch', { name: 'Windows toasts' }));
    const inviteEmail = document.querySelector<HTMLInputElement>('[data-event="sessionInvite"] [data-channel="email"] input')!;
    fireEvent.click(inviteEmail);
    fireEvent.click(save);
    await waitFor(() => expect(s.getByText('Notification settings saved.')).toBeTruthy());
    const sent = api.seen.find((r) => r.method === 'PATCH')?.body as typeof PREFS;
    expect(Object.keys(sent)).toEqual([
      'emailEnabled',
      'inAppEnabled',
      'desktopOsEnabled',
      'reminderOffsetsMinutes',
      'startingSoonOffsetMinutes',
      'eventChannelPrefs',
    ]);
    expect(sent).toMatchObject({ desktopOsEnabled: true, reminderOffsetsMinutes: [1440, 60], startingSoonOffsetMinutes: 30 });
    expect(sent.eventChannelPrefs.sessionInvite.email).toBe(false);
    expect(save.disabled).toBe(true);
    expect(s.queryByText('You have unsaved changes.')).toBeNull();
    expect(pageMessage()).toBe('');
  });

  it('asks for the Windows notification permission after saving with toasts on', async () => {
    const shell = installDesktopShell(NO_LOGS, {
      'plugin:notification|is_permission_granted': { value: false },
      'plugin:notification|request_permission': { value: 'granted' },
    });
    api.on('PATCH /users/me/notification-preferences', (req) => json(200, req.body));
    const s = await ready();
    fireEvent.click(s.getByRole('switch', { name: 'Windows toasts' }));
    fireEvent.click(button(s, 'Save notification settings'));
    await waitFor(() => expect(shell.args('plugin:notification|request_permission')).toHaveLength(1));
  });

  it('says why when the preferences cannot be loaded, instead of loading for ever', async () => {
    api.on('GET /users/me/notification-preferences', () => json(503, {}));
    renderPage();
    expect(await section('notifications').findByText('Quillmar servers are temporarily unavailable. Try again in a few minutes.')).toBeTruthy();
  });

  it('lists the starting-soon choices and keeps the edits after a failed save', async () => {
    api.on('PATCH /users/me/notification-preferences', () => json(500, {}));
    const s = await ready();
    expect([...(s.getByRole('combobox') as HTMLSelectElement).options].map((o) => o.textContent)).toEqual([
      '5 minutes',
      '10 minutes',
      '15 minutes',
      '30 minutes',
      '60 minutes',
    ]);
    fireEvent.click(s.getByRole('switch', { name: 'Email' }));
    fireEvent.click(button(s, 'Save notification settings'));
    await waitFor(() => expect(s.getByText('Could not save notification settings.')).toBeTruthy());
    expect(s.getByText('You have unsaved changes.')).toBeTruthy();
  });
});

describe('Discord', () => {
  const STATUS = {
    linked: true,
    discordUsername: 'ana_l',
    discordGlobalName: 'Ana',
    dmOptIn: true,
    sessionInvites: true,
    rsvpUpdates: false,
  };

  it('is absent while Discord is not configured', async () => {
    // Held until the section has shown that it is still asking.
    let answer!: (r: Response) => void;
    api.on('GET /discord/configured', () => new Promise<Response>((resolve) => (answer = resolve)));
    renderPage();
    await waitFor(() => expect(section('discord').getByText('Loading…')).toBeTruthy());
    answer(json(200, { configured: false }));
    await waitFor(() => expect(document.querySelector('[data-section="discord"]')).toBeNull());
    expect(document.querySelector('[data-section="notifications"]')).not.toBeNull();
  });

  it('linked: names, the four preferences (absent counts as on), one member saved per change, the Discord boxes enabled', async () => {
    api.on('GET /discord/configured', () => json(200, { configured: true }));
    api.on('GET /discord/status', () => json(200, STATUS));
    api.on('PATCH /discord/preferences', () => json(200, {}));
    renderPage();
    const name = await screen.findByText('Ana');
    const s = section('discord');
    expect(name.closest('[data-section]')?.getAttribute('data-section')).toBe('discord');
    expect(s.getByText('@ana_l')).toBeTruthy();
    const boxes = ['Allow Quillmar bot DMs', 'Session invitations', 'Reminders (24h and 1h before)', 'Guest responses and votes on your sessions'].map(
      (label) => s.getByRole('checkbox', { name: label }) as HTMLInputElement,
    );
    expect(boxes.map((b) => b.checked)).toEqual([true, true, true, false]);
    fireEvent.click(boxes[1]);
    await waitFor(() => expect(s.getByText('Discord notification preferences saved.')).toBeTruthy());
    expect(api.seen.filter((r) => r.method === 'PATCH').map((r) => r.body)).toEqual([{ sessionInvites: false }]);
    await waitFor(() => expect(document.querySelector<HTMLInputElement>('[data-event="sessionInvite"] [data-channel="discord"] input')?.disabled).toBe(false));
    expect(document.querySelector('[data-event="sessionInvite"] [data-channel="discord"]')?.textContent).toBe('Discord');
  });

  it.each<[string, Record<string, unknown>, string[]]>([
    ['both names', { discordGlobalName: 'Ana', discordUsername: 'ana_l' }, ['Ana', '@ana_l']],
    ['only the user name', { discordUsername: 'ana_l' }, ['ana_l', '@ana_l']],
    ['only the display name', { discordGlobalName: ' Ana ' }, ['Ana']],
    ['no name members', {}, []],
    ['blank names', { discordGlobalName: '  ', discordUsername: '' }, []],
  ])('linked with %s: the account line shows the names it has, and is left out without one', async (_what, names, shown) => {
    api.on('GET /discord/configured', () => json(200, { configured: true }));
    api.on('GET /discord/status', () => json(200, { linked: true, ...names }));
    renderPage();
    await section('discord').findByRole('button', { name: 'Disconnect' });
    const parts = [...document.querySelectorAll('[data-section="discord"] .discord-account__names > *')].map((e) => e.textContent);
    expect(parts).toEqual(shown);
  });

  it.each<[string, () => Promise<unknown>, string | null]>([
    ['a failed link', async () => ({ ok: false, message: 'Discord sign-in timed out.' }), 'Discord sign-in timed out.'],
    ['a link made', async () => ({ ok: true, linked: true, navigatedAway: false }), 'Discord connected for session invites.'],
    ['a flow that went to the browser', async () => ({ ok: true, linked: false, navigatedAway: true }), null],
    ['a flow that ended unlinked', async () => ({ ok: true, linked: false, navigatedAway: false }), 'Discord connection did not complete. Try again.'],
    ['a flow that could not start', async () => Promise.reject(new Error('HTTP 500')), 'Could not start Discord connection.'],
  ])('not linked: connecting after %s shows its line in the section', async (_what, outcome, shown) => {
    api.on('GET /discord/configured', () => json(200, { configured: true }));
    api.on('GET /discord/status', () => json(200, { linked: false }));
    links.connect.mockImplementation(outcome);
    renderPage();
    fireEvent.click(await screen.findByRole('button', { name: 'Connect Discord for invites' }));
    await waitFor(() => expect(links.connect).toHaveBeenCalledTimes(1));
    expect(links.connect.mock.calls[0][1]).toBe('/account/');
    await waitFor(() => expect(button(section('discord'), 'Connect Discord for invites').disabled).toBe(false));
    const line = document.querySelector('[data-section="discord"] .account-message');
    expect(line?.textContent ?? null).toBe(shown);
    expect(pageMessage()).toBe('');
  });

  it.each([
    [200, 'Discord disconnected.'],
    [500, 'Could not disconnect Discord.'],
  ])('disconnect answered %i shows %s', async (status, shown) => {
    api.on('GET /discord/configured', () => json(200, { configured: true }));
    api.on('GET /discord/status', () => json(200, STATUS));
    api.on('DELETE /discord/link', () => json(status, {}));
    renderPage();
    fireEvent.click(await screen.findByRole('button', { name: 'Disconnect' }));
    expect(await within(document.querySelector<HTMLElement>('[data-section="discord"]')!).findByText(shown)).toBeTruthy();
  });

  it('the bot invite opens only a web address from the service', async () => {
    api.on('GET /discord/configured', () => json(200, { configured: true }));
    api.on('GET /discord/status', () => json(200, STATUS));
    api.on('GET /discord/bot-invite', () => json(200, { url: 'javascript:alert(1)' }), () => json(200, { url: 'https://discord.com/oauth2/authorize?client_id=1' }));
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    renderPage();
    const invite = await screen.findByRole('button', { name: 'Invite Quillmar bot' });
    fireEvent.click(invite);
    expect(await screen.findByText('Could not load the bot invite link. Try again in a moment.')).toBeTruthy();
    expect(open).not.toHaveBeenCalled();
    fireEvent.click(invite);
    await waitFor(() => expect(open).toHaveBeenCalledWith('https://discord.com/oauth2/authorize?client_id=1', '_blank', 'noopener,noreferrer'));
    expect(screen.queryByText('Could not load the bot invite link. Try again in a moment.')).toBeNull();
  });

  it.each([
    ['/account/?discordLinked=1', 'Discord connected for session invites.'],
    ['/account/index.html?discordError=denied', 'Could not connect Discord. Try again from Account.'],
    ['/dashboard/?discordLinked=1', ''],
  ])('the page at %s shows %j', async (href, shown) => {
    window.history.replaceState(null, '', href);
    try {
      renderPage();
      await screen.findByText('Profile');
      expect(pageMessage()).toBe(shown);
    } finally {
      window.history.replaceState(null, '', '/');
    }
  });

  it.each([
    ['?discordLinked=1', '/sessions/new/', { goTo: '/sessions/new/' }],
    ['?discordLinked=1', null, { message: { text: 'Discord connected for session invites.', ok: true } }],
    ['?discordLinked=1', 'https://evil.example/', { message: { text: 'Discord connected for session invites.', ok: true } }],
    // The page the link started on hears of the failure: its return path carries the error.
    ['?discordError=access_denied', '/dashboard/', { goTo: '/dashboard/?discordError=access_denied' }],
    ['?discordError=access_denied', '/sessions/new/?discordLinked=1', { goTo: '/sessions/new/?discordLinked=1&discordError=access_denied' }],
    ['?discordError=access_denied', null, { message: { text: 'Could not connect Discord. Try again from Account.', ok: false } }],
    ['?x=1', '/dashboard/', null],
  ])('return from a browser link %s with stored path %j', (search, stored, outcome) => {
    if (stored !== null) window.sessionStorage.setItem(DISCORD_LINK_RETURN_STORAGE_KEY, stored);
    expect(handleDiscordReturn(search)).toEqual(outcome);
    expect(window.sessionStorage.getItem(DISCORD_LINK_RETURN_STORAGE_KEY)).toBe(outcome === null ? stored : null);
  });
});

describe('connected platforms', () => {
  it('shows both stores, unlinks Steam after the question', async () => {
    api.on('GET /platforms/status', () =>
      json(200, [
        { platform: 'steam', linked: true, accountId: '76561198000000001', syncedAt: '2026-03-01T10:00:00Z' },
        { platform: 'epic', linked: false, accountId: null, syncedAt: null },
      ]),
    );
    api.on('DELETE /steam/link', () => json(200, {}));
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(true);
    renderPage();
    await waitFor(() => expect(document.querySelector('[data-platform="steam"]')?.getAttribute('data-linked')).toBe('true'));
    const epic = within(document.querySelector<HTMLElement>('[data-platform="epic"]')!);
    expect(epic.getByText('Not connected')).toBeTruthy();
    expect(epic.queryByRole('button')).toBeNull();
    const steamDot = document.querySelector<HTMLElement>('[data-platform="steam"] .platform-row__dot')!;
    expect(steamDot.style.backgroundColor).toBe('rgb(102, 192, 244)');
    fireEvent.click(within(document.querySelector<HTMLElement>('[data-platform="steam"]')!).getByRole('button'));
    await waitFor(() => expect(api.count('DELETE /steam/link')).toBe(1));
    expect(confirm).toHaveBeenCalledWith(
      translate('platforms.unlinkPrompt', { platform: translate('platforms.storeSteam'), confirm: translate('platforms.unlinkConfirm') }),
    );
  });

  it('says so on the page when an unlink fails, and sends nothing when the question is declined', async () => {
    api.on('GET /platforms/status', () => json(200, [{ platform: 'epic', linked: true, accountId: 'e-1', displayName: 'AnaEpic' }]));
    api.on('DELETE /platforms/epic/link', () => json(500, { message: 'Epic is unreachable' }));
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    renderPage();
    const row = await waitFor(() => {
      const el = document.querySelector<HTMLElement>('[data-platform="epic"][data-linked="true"]');
      if (!el) throw new Error('epic not linked yet');
      return within(el);
    });
    expect(row.getByText('AnaEpic')).toBeTruthy();
    fireEvent.click(row.getByRole('button'));
    await waitFor(() => expect(confirm).toHaveBeenCalledTimes(1));
    expect(api.count('DELETE /platforms/epic/link')).toBe(0);
    confirm.mockReturnValue(true);
    fireEvent.click(row.getByRole('button'));
    await waitFor(() => expect(pageMessage()).toBe('Epic is unreachable'));
  });

  it.each([
    [{ platform: 'steam', linked: true, accountId: '7656' }, 'id 7656'],
    [{ platform: 'epic', linked: true, accountId: 'e-1', displayName: 'AnaEpic' }, 'AnaEpic'],
    [{ platform: 'epic', linked: true, accountId: 'e-1' }, 'e-1'],
  ])('the linked account of %j', (status, shown) => {
    expect(linkedAccountText(status, (_k, p) => `id ${p.id}`)).toBe(shown);
  });
});
