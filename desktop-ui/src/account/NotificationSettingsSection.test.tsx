// The notification settings with the shortlist flag on: the vote event's block is there, under
// its own label (with the flag off, the account page's tests see it absent).
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, render, screen, waitFor } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';

import { markAuthSessionReady } from '../api';
import { installFakeApi, json } from '../testing/fakeApi';
import { NotificationSettingsSection } from './NotificationSettingsSection';

vi.mock('../navigation/hrefs', async (original) => ({
  ...(await original<typeof import('../navigation/hrefs')>()),
  SHORTLIST_SESSIONS_ENABLED: true,
}));

afterEach(cleanup);

it('shows the vote event as "Votes on your game picks" with its four channels', async () => {
  markAuthSessionReady();
  const api = installFakeApi();
  api.on('GET /discord/configured', () => json(200, { configured: true }));
  api.on('GET /discord/status', () => json(200, { linked: true }));
  api.on('GET /users/me/notification-preferences', () =>
    json(200, { emailEnabled: true, inAppEnabled: true, desktopOsEnabled: false, reminderOffsetsMinutes: [60], startingSoonOffsetMinutes: 15, eventChannelPrefs: {} }),
  );
  render(
    <QueryClientProvider client={new QueryClient()}>
      <NotificationSettingsSection />
    </QueryClientProvider>,
  );
  const block = (await screen.findByText('Votes on your game picks')).closest('[data-event]');
  expect(block?.getAttribute('data-event')).toBe('sessionVoteHost');
  expect(block?.textContent).toContain('When someone votes on the games you suggested for a session.');
  await waitFor(() => expect([...block!.querySelectorAll('[data-channel]')].map((c) => c.getAttribute('data-channel'))).toEqual(['email', 'discord', 'inApp', 'desktopOs']));
});
