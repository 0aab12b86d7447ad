import { cleanup, configure, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { markAuthSessionReady } from '../api';
import { installFakeApi, json, type FakeApi } from '../testing/fakeApi';

// The whole suite runs at once on a busy machine: give awaited screens time to appear.
configure({ asyncUtilTimeout: 10_000 });

const { connect } = await vi.hoisted(async () => {
  return { connect: vi.fn() };
});

vi.mock('../oauth/links', async (orig) => ({ ...(await orig<typeof import('../oauth/links')>()), connectDiscordSessionInvites: connect }));
vi.mock('../account/DiscordBotInviteButton', () => ({
  DiscordBotInviteButton: (p: { onOpened?: () => void }) => (
    <button type="button" onClick={() => p.onOpened?.()}>
      Invite Quillmar bot
    </button>
  ),
}));

const { renderWithClient } = await import('./testHarness');
const { DiscordOnboardingSetupPanel } = await import('./DiscordOnboardingSetupPanel');

const click = (name: string | RegExp) => fireEvent.click(screen.getByRole('button', { name }));
const onMessage = vi.fn();

function show(status: Record<string, unknown> | null, configured = true) {
  service.answer('GET /discord/configured', () => ({ configured }));
  if (status) service.answer('GET /discord/status', () => status);
  return renderWithClient(<DiscordOnboardingSetupPanel returnPath="/dashboard/" onMessage={onMessage} />);
}

const doneMarks = () => document.querySelectorAll('.discord-setup__mark--done').length;

let service: FakeApi;

beforeEach(() => {
  service = installFakeApi({ fallback: () => json(200, {}) });
  markAuthSessionReady();
  connect.mockReset();
  onMessage.mockReset();
});
afterEach(cleanup);

describe('DiscordOnboardingSetupPanel', () => {
  it('is absent while Discord is not configured, and never asks for the status', async () => {
    const { client } = show({ linked: true }, false);
    await waitFor(() => expect(client.getQueryState(['discord', 'configured'])?.status).toBe('success'));
    expect(document.querySelector('.discord-setup')).toBeNull();
    expect(service.of('GET', '/discord/status')).toHaveLength(0);
  });

  it.each([
    [{ linked: true, discordGlobalName: 'Ana G', discordUsername: 'ana' }, 'Connected as Ana G (@ana)'],
    [{ linked: true, discordGlobalName: '', discordUsername: 'ana' }, 'Connected as ana (@ana)'],
    [{ linked: true, discordGlobalName: 'Ana G' }, 'Connected as Ana G'],
  ])('linked %j reads "%s" and the first step is done', async (status, text) => {
    show(status);
    expect(await screen.findByText(text)).toBeTruthy();
    expect(doneMarks()).toBe(1);
  });

  it('linked without any name shows no "Connected as" line, only the done mark', async () => {
    show({ linked: true, discordGlobalName: null });
    await screen.findByText('Invite Quillmar bot');
    expect(doneMarks()).toBe(1);
    expect(screen.queryByText(/Connected as/)).toBeNull();
  });

  it('marks the bot step done by the invite button or by the confirmation link', async () => {
    for (const label of ['Invite Quillmar bot', 'I added the bot to my server']) {
      show({ linked: true, discordUsername: 'ana' });
      await screen.findByText(label);
      click(label);
      expect(doneMarks()).toBe(2);
      expect(screen.queryByText('I added the bot to my server')).toBeNull();
      cleanup();
    }
  });

  it('locks the bot step until Discord is linked', async () => {
    show({ linked: false });
    expect(await screen.findByText('Connect Discord first, then add the bot.')).toBeTruthy();
    expect(screen.queryByText('Invite Quillmar bot')).toBeNull();
    expect(doneMarks()).toBe(0);
  });

  it.each([
    [{ ok: false, message: 'Window closed.' }, { text: 'Window closed.', ok: false }],
    [{ ok: true, linked: true, navigatedAway: false }, { text: 'Discord connected. You can get session invites in DMs.', ok: true }],
    [{ ok: true, linked: false, navigatedAway: true }, null],
    [{ ok: true, linked: false, navigatedAway: false }, { text: 'Discord connection did not complete. Try again or skip for now.', ok: false }],
  ])('"Connect Discord" with the result %j reports %j', async (result, message) => {
    connect.mockResolvedValue(result);
    const { invalidated } = show({ linked: false });
    await screen.findByText('Connect Discord');
    click('Connect Discord');
    await waitFor(() => expect(connect).toHaveBeenCalledWith(expect.anything(), '/dashboard/'));
    if (message) await waitFor(() => expect(onMessage).toHaveBeenCalledWith(message));
    else {
      await screen.findByText('Connect Discord');
      expect(onMessage).not.toHaveBeenCalled();
    }
    if ('linked' in result && result.linked) expect(invalidated).toEqual(expect.arrayContaining([['discord', 'status'], ['discord', 'saved-channels']]));
  });
});
