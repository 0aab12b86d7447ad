import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { markAuthSessionReady, resetAuthSessionGateForTest } from '../api';
import { flush, installFakeApi, json, type FakeApi } from '../api/testing/fakes';
import { pageRouter } from '../navigation/navigate';
import { emptyWeekGrid } from '../time/zones';
import { DRAFT_STORAGE_ITEM } from './planning';
import { SessionCreatePage } from './SessionCreatePage';

// Wednesday 3 January 2024, 12:00 UTC.
const NOW = new Date('2024-01-03T12:00:00Z');
let fake: FakeApi;

beforeEach(() => {
  vi.useFakeTimers({ now: NOW, toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  resetAuthSessionGateForTest();
  markAuthSessionReady();
  sessionStorage.clear();
  fake = installFakeApi();
  window.history.replaceState(null, '', '/sessions/new/');
  fake.on('GET /friends', () => json(200, { friends: [], pendingIncoming: [], pendingOutgoing: [] }, { 'x-friends-total': '0' }));
  fake.on('GET /games', () => json(200, [{ userGameId: 'ug1', gameId: 'g1', title: 'Valheim' }], { 'x-library-total': '1' }));
  // Nothing played yet: the range falls back to Friday 18:00 to 21:00.
  fake.on('GET /telemetry/weekly-activity', () =>
    json(200, { layers: [{ userId: 'me', included: true, grid: emptyWeekGrid(), totalMinutes: 0 }], sweetSpot: null }),
  );
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

async function settle() {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(50);
    await flush();
  });
}

const renderPage = (zone = 'America/Los_Angeles', props: { mode?: 'classic' | 'shortlist'; initialGameId?: string } = {}) => {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={client}>
      <SessionCreatePage viewer={{ id: 'me', activityTimezone: zone }} initialGameId={props.initialGameId ?? 'g1'} mode={props.mode} />
    </QueryClientProvider>,
  );
};

describe('session creation page', () => {
  it('posts the Friday 18:00 fallback range in the user zone as the exact UTC instant and opens the session', async () => {
    const replace = vi.spyOn(pageRouter, 'replace').mockImplementation(() => {});
    fake.on('POST /sessions', () => json(201, { id: 's-new' }));
    renderPage('America/Los_Angeles');
    await settle();
    expect(screen.getByRole('button', { name: 'Create session for Valheim' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Create session for Valheim' }));
    await settle();
    const post = fake.seen.find((r) => r.method === 'POST' && r.url.pathname === '/sessions');
    expect(post?.body).toMatchObject({
      gameId: 'g1',
      scheduledAt: '2024-01-06T02:00:00.000Z',
      title: null,
      participantUserIds: [],
      recurrence: 'NONE',
      occurrences: 1,
    });
    expect(replace).toHaveBeenCalledWith('/sessions/#session-s-new');
  });

  it('stays on the page with the failure text when the channel post failed', async () => {
    const replace = vi.spyOn(pageRouter, 'replace').mockImplementation(() => {});
    fake.on('POST /sessions', () => json(201, { id: 's-new', discordChannelPost: 'failed', discordChannelPostError: ' Missing Access ' }));
    renderPage();
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Create session for Valheim' }));
    await settle();
    expect(screen.getByRole('alert').textContent).toMatch(/^Session was saved\. Discord channel post did not go through: Missing Access\./);
    expect(replace).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: 'Create session for Valheim' })).toBeTruthy();
  });

  it('shows the service message when creating fails, else the fallback', async () => {
    fake.on('POST /sessions', () => json(400, { message: 'Too far ahead' }), () => json(500, {}));
    renderPage();
    await settle();
    const create = screen.getByRole('button', { name: 'Create session for Valheim' });
    fireEvent.click(create);
    await settle();
    expect(screen.getByRole('alert').textContent).toBe('Too far ahead');
    fireEvent.click(create);
    await settle();
    expect(screen.getByRole('alert').textContent).toBe('Could not create session. Check game, friends, and date.');
  });

  it('restores the draft after a Discord connect and tidies the URL', async () => {
    sessionStorage.setItem(
      DRAFT_STORAGE_ITEM,
      JSON.stringify({ mode: 'classic', savedAt: NOW.getTime() - 60_000, reason: 'discord_oauth', snapshot: { title: 'Saved name', hostNotes: 'Bring snacks' } }),
    );
    window.history.replaceState(null, '', '/sessions/new/?discordLinked=1');
    renderPage();
    await settle();
    expect((screen.getByLabelText('Name (optional)') as HTMLInputElement).value).toBe('Saved name');
    expect(screen.getByText('Discord connected. You can create the session when ready.')).toBeTruthy();
    expect(window.location.search).toBe('');
    expect(sessionStorage.getItem(DRAFT_STORAGE_ITEM)).toBeNull();
  });

  it('clamps typed occurrences of a recurring session', async () => {
    fake.on('POST /sessions', () => json(201, { id: 's1', discordChannelPost: 'failed' }));
    renderPage();
    await settle();
    fireEvent.change(screen.getByLabelText('Recurrence'), { target: { value: 'WEEKLY' } });
    fireEvent.change(screen.getByLabelText('Occurrences'), { target: { value: '70' } });
    expect((screen.getByLabelText('Occurrences') as HTMLInputElement).value).toBe('52');
    fireEvent.click(screen.getByRole('button', { name: 'Create session for Valheim' }));
    await settle();
    expect(fake.seen.find((r) => r.method === 'POST')?.body).toMatchObject({ recurrence: 'WEEKLY', occurrences: 52 });
  });
});
