import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { markAuthSessionReady } from '../api';
import { installFakeApi, json, jwtExpiringIn, type FakeApi } from '../testing/fakeApi';
import { installFakeShell } from '../testing/fakeShell';

// A signed-in user with a fresh session in the shell.
const shell = installFakeShell();
shell.tokens = { access: jwtExpiringIn(3600), refresh: 'refresh-token-1' };

// The library's follow-up of a sync asks the shell for install paths; not under test here.
vi.mock('../library/enrichment', () => ({ runAfterPlatformLibrarySync: vi.fn() }));

const { ConfirmDialogProvider } = await import('../frame/ConfirmDialog');
const { PlatformStoreConnectPanel } = await import('./PlatformStoreConnectPanel');
type Props = Parameters<typeof PlatformStoreConnectPanel>[0];

function Host(props: Omit<Props, 'message' | 'onMessage'>) {
  const [message, setMessage] = useState<Props['message']>(null);
  return <PlatformStoreConnectPanel {...props} message={message} onMessage={setMessage} />;
}

function show(props: Omit<Props, 'message' | 'onMessage'>) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <ConfirmDialogProvider>
        <Host {...props} />
      </ConfirmDialogProvider>
    </QueryClientProvider>,
  );
}

const statuses = (list: unknown[]) => () => list;
const click = (name: string | RegExp) => fireEvent.click(screen.getByRole('button', { name }));

async function deliver(payload: Record<string, unknown>) {
  await waitFor(() => expect(shell.calls.some((c) => c.cmd === 'open_oauth_window')).toBe(true));
  shell.emit('oauth-code', { windowLabel: shell.lastArgs('open_oauth_window')?.windowLabel, ...payload });
}

let service: FakeApi;

beforeEach(() => {
  service = installFakeApi({ fallback: () => json(200, {}) });
  markAuthSessionReady();
  shell.calls.length = 0;
  shell.answer('open_oauth_window', () => null);
  shell.answer('fetch_steam_openid_start_url', () => 'https://steam.example/openid');
  shell.answer('exchange_epic_authorization_code', () => ({ accountId: 'epic-acc', refreshToken: 'rt', displayName: 'Ana' }));
});
afterEach(cleanup);

describe('store connection card, not linked', () => {
  it('connects Steam through the sign-in window with the host provider id and shows the result', async () => {
    service.answer('GET /platforms/status', statuses([{ platform: 'steam', linked: false }]));
    show({ platform: 'steam', steamProviderId: 'steam-onboarding' });
    expect(await screen.findByText('Not connected')).toBeTruthy();
    expect(screen.getByText('Connect your Steam account to automatically import your game library into Quillmar.')).toBeTruthy();
    click('Sign in with Steam');
    expect((screen.getByRole('button', { name: 'Opening Steam…' }) as HTMLButtonElement).disabled).toBe(true);
    await deliver({ code: '1' });
    expect(await screen.findByRole('status')).toHaveProperty('textContent', 'Steam account connected!');
    expect(shell.lastArgs('open_oauth_window')?.windowLabel).toMatch(/^oauth-steam-onboarding-\d+$/);
  });

  it('shows a failed Steam link as an error line and lets the user try again', async () => {
    service.answer('GET /platforms/status', statuses([]));
    show({ platform: 'steam' });
    click(await screen.findByRole('button', { name: 'Sign in with Steam' }).then(() => 'Sign in with Steam'));
    await deliver({ code: '0', detail: 'steam_already_linked' });
    expect((await screen.findByRole('alert')).textContent).toBe('This Steam account is already linked to another Quillmar user.');
    expect((screen.getByRole('button', { name: 'Sign in with Steam' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it('links Epic with the start URL, showing the waiting note while the window is open', async () => {
    service.answer('GET /platforms/status', statuses([{ platform: 'epic', linked: false }]));
    service.answer('GET /platforms/epic/start', () => ({ url: 'https://epic.example/login' }));
    show({ platform: 'epic', compact: true });
    const button = await screen.findByRole('button', { name: 'Sign in with Epic Games' });
    await waitFor(() => expect((button as HTMLButtonElement).disabled).toBe(false));
    expect(screen.queryByText(/Connect Epic Games Store/)).toBeNull();
    expect(screen.queryByText('Could not load Epic login URL.')).toBeNull();
    click('Sign in with Epic Games');
    expect(await screen.findByText('Epic login: waiting for code')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Signing in…' })).toBeTruthy();
    await deliver({ code: 'auth-code' });
    expect((await screen.findByText('Epic Games account connected!')).className).toContain('is-ok');
    expect(shell.calls.find((c) => c.cmd === 'open_oauth_window')?.args).toMatchObject({ url: 'https://epic.example/login', codeQueryParam: 'authorizationCode' });
    expect(service.seen.find((r) => r.url.pathname === '/platforms/epic/link-session')?.body).toEqual({ accountId: 'epic-acc', refreshToken: 'rt', displayName: 'Ana' });
    expect(screen.queryByText('Epic login: waiting for code')).toBeNull();
  });

  it.each([
    ['a blank URL', () => ({ url: '  ' })],
    ['a failed request', () => { throw new Error('offline'); }],
  ])('keeps the Epic button disabled and says why after %s', async (_n, answer) => {
    service.answer('GET /platforms/status', statuses([{ platform: 'epic', linked: false }]));
    service.answer('GET /platforms/epic/start', answer);
    show({ platform: 'epic' });
    expect(await screen.findByText('Could not load Epic login URL.')).toBeTruthy();
    expect(service.seen.some((r) => r.url.pathname === '/platforms/epic/start')).toBe(true);
    expect(screen.getByRole('button', { name: 'Sign in with Epic Games' })).toHaveProperty('disabled', true);
  });
});

describe('store connection card, linked', () => {
  it('syncs Steam and unlinks it only after the destructive confirmation', async () => {
    service.answer('GET /platforms/status', statuses([{ platform: 'steam', linked: true, accountId: '7656' }]));
    show({ platform: 'steam' });
    click(await screen.findByRole('button', { name: 'Sync Steam library' }).then(() => 'Sync Steam library'));
    expect(await screen.findByText('Steam library synced!')).toBeTruthy();
    expect(service.seen.some((r) => r.method === 'POST' && r.url.pathname === '/steam/sync')).toBe(true);

    click('Unlink Steam');
    const dialog = await screen.findByRole('alertdialog');
    expect(dialog.textContent).toContain('Unlink Steam? All games from this platform will be removed from your Quillmar library.');
    click('Cancel');
    await waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
    expect(service.seen.some((r) => r.method === 'DELETE')).toBe(false);

    click('Unlink Steam');
    click(await screen.findByRole('button', { name: 'Unlink' }).then(() => 'Unlink'));
    expect(await screen.findByText('Steam account unlinked. Games from this platform were removed from your library.')).toBeTruthy();
    expect(service.seen.filter((r) => r.method === 'DELETE').map((r) => r.url.pathname)).toEqual(['/steam/link']);
  });

  it('shows the last Epic sync and never asks for the start URL while linked', async () => {
    service.answer('GET /platforms/status', statuses([{ platform: 'epic', linked: true, syncedAt: '2026-03-01T10:00:00Z' }]));
    show({ platform: 'epic' });
    expect(await screen.findByText(/^Last sync: /)).toBeTruthy();
    click('Sync library');
    expect(await screen.findByText('Library synced!')).toBeTruthy();
    expect(service.seen.some((r) => r.method === 'POST' && r.url.pathname === '/platforms/epic/sync')).toBe(true);
    expect(service.seen.some((r) => r.url.pathname === '/platforms/epic/start')).toBe(false);
  });
});
