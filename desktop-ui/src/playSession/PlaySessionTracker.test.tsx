import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';

import { RenderErrorBoundary } from '../frame/RenderErrorBoundary';
import { dispatchQuillmarLaunched } from '../launch/launchGame';
import { switchOfflineUser } from '../offline/shellStore';
import { installFakeApi, json, type FakeApi } from '../testing/fakeApi';
import { installFakeShell, removeFakeShell } from '../testing/fakeShell';
import { PlaySessionTracker } from './PlaySessionTracker';

let fake: FakeApi;
const posted = () => fake.seen.map((r) => r.url.pathname);

beforeEach(() => {
  fake = installFakeApi({ fallback: () => json(200, {}) });
  fake.on('POST /telemetry/play-sessions', () => json(200, { id: 'ps-1' }));
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

it('shows the banner after a launch and "End" closes the session', async () => {
  const client = new QueryClient();
  const invalidate = vi.spyOn(client, 'invalidateQueries');
  render(
    <QueryClientProvider client={client}>
      <PlaySessionTracker />
    </QueryClientProvider>,
  );
  await act(async () => {
    dispatchQuillmarLaunched({ userGameId: 'ug-1', gameTitle: 'Hollow Pines', source: 'STEAM', pid: null, watchExePath: null });
  });
  expect(await screen.findByText('Hollow Pines')).toBeTruthy();
  expect(screen.getByRole('status').textContent).toContain('Play time tracking: ');
  await act(async () => {
    fireEvent.click(screen.getByRole('button', { name: 'End' }));
  });
  expect(screen.queryByText('Hollow Pines')).toBeNull();
  expect(posted()).toContain('/telemetry/play-sessions/ps-1/end');
  expect(invalidate).toHaveBeenCalledWith({ queryKey: ['telemetry'] });
});

it('a screen that fails to render leaves the running game tracked', async () => {
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
  vi.spyOn(console, 'error').mockImplementation(() => {});
  let breakScreen!: () => void;
  function Screen() {
    const [broken, setBroken] = useState(false);
    breakScreen = () => setBroken(true);
    if (broken) throw new Error('screen failed');
    return <p>Library</p>;
  }
  render(
    <QueryClientProvider client={new QueryClient()}>
      <RenderErrorBoundary>
        <PlaySessionTracker />
        <Screen />
      </RenderErrorBoundary>
    </QueryClientProvider>,
  );
  await act(async () => {
    dispatchQuillmarLaunched({ userGameId: 'ug-2', gameTitle: 'Iron Tide', source: 'STEAM', pid: null, watchExePath: null });
  });
  expect(await screen.findByText('Iron Tide')).toBeTruthy();
  await act(async () => breakScreen());
  expect(screen.getByRole('alert')).toBeTruthy();
  expect(screen.queryByText('Iron Tide')).toBeNull();

  const beats = () => posted().filter((p) => p === '/telemetry/play-sessions/ps-1/heartbeat').length;
  const first = beats();
  await act(async () => {
    vi.advanceTimersByTime(180000);
  });
  expect(beats()).toBe(first + 1);
});

it('keeps tracking when the start-up check switches to the same user, even when that switch fails, and stops at sign-out', async () => {
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
  render(
    <QueryClientProvider client={new QueryClient()}>
      <PlaySessionTracker />
    </QueryClientProvider>,
  );
  await act(async () => {
    dispatchQuillmarLaunched({ userGameId: 'ug-3', gameTitle: 'Salt Roads', source: 'STEAM', pid: null, watchExePath: null });
  });
  expect(await screen.findByText('Salt Roads')).toBeTruthy();
  const beats = () => posted().filter((p) => p === '/telemetry/play-sessions/ps-1/heartbeat').length;
  await act(async () => {
    await switchOfflineUser('u-1');
    vi.advanceTimersByTime(180000);
  });
  expect(beats()).toBe(2);
  installFakeShell((cmd) => {
    if (cmd === 'offline_switch_user') throw 'database disk image is malformed';
    return null;
  });
  await act(async () => {
    await switchOfflineUser('u-1');
    vi.advanceTimersByTime(180000);
  });
  removeFakeShell();
  expect(beats()).toBe(3);
  await act(async () => {
    await switchOfflineUser(null);
    vi.advanceTimersByTime(360000);
  });
  expect(beats()).toBe(3);
  expect(vi.getTimerCount()).toBe(0);
});
