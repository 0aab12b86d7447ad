import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';

import { quitApp } from '../frame/appQuit';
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

/** The tracker on a page of its own, after the launch of a Steam game with this title: its banner is up. */
async function trackLaunch(userGameId: string, gameTitle: string, client = new QueryClient()) {
  const view = render(
    <QueryClientProvider client={client}>
      <PlaySessionTracker />
    </QueryClientProvider>,
  );
  await act(async () => {
    dispatchQuillmarLaunched({ userGameId, gameTitle, source: 'STEAM', pid: null, watchExePath: null });
  });
  expect(await screen.findByText(gameTitle)).toBeTruthy();
  return view;
}

it('shows the banner after a launch and "End" closes the session', async () => {
  const client = new QueryClient();
  const invalidate = vi.spyOn(client, 'invalidateQueries');
  await trackLaunch('ug-1', 'Hollow Pines', client);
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
  await trackLaunch('ug-3', 'Salt Roads');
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

it('quitting from the window closes the running game\'s session before the program ends; offline, the end is queued', async () => {
  for (const online of [true, false]) {
    const shell = installFakeShell();
    // The queue belongs to the signed-in user.
    await switchOfflineUser('u-1');
    const order: string[] = [];
    shell.answer('plugin:process|exit', () => void order.push('exit'));
    shell.answer('offline_set_play_session', (a) => void (a.sessionJson === null && order.push(`clear after ${shell.telemetry.length} queued`)));
    fake.on('POST /telemetry/play-sessions/ps-1/end', () => {
      order.push('end');
      return online ? json(200, {}) : 'network-error';
    });
    const view = await trackLaunch('ug-4', 'Ember Line');
    await act(async () => quitApp());
    // The stored session is let go only once its end is sent or queued, and before the exit.
    expect(order).toEqual(['end', `clear after ${online ? 0 : 1} queued`, 'exit']);
    expect(shell.telemetry.map((r) => r.eventType)).toEqual(online ? [] : ['end']);
    if (!online) expect(JSON.parse(shell.telemetry[0].payloadJson)).toMatchObject({ sessionId: 'ps-1', userGameId: 'ug-4' });
    view.unmount();
    removeFakeShell();
  }
});

it.each([
  ['reaches the service', true, ['start', 'end', 'exit'], []],
  ['fails', false, ['start', 'exit'], ['start', 'end']],
])('a quit while the start is on its way waits for it, then ends that session: the start %s', async (_n, online, order, queued) => {
  const shell = installFakeShell();
  await switchOfflineUser('u-1');
  const seen: string[] = [];
  shell.answer('plugin:process|exit', () => void seen.push('exit'));
  let release!: () => void;
  const held = new Promise<void>((r) => (release = r));
  fake.on('POST /telemetry/play-sessions', async () => {
    await held;
    seen.push('start');
    return online ? json(200, { id: 'ps-1' }) : 'network-error';
  });
  fake.on('POST /telemetry/play-sessions/ps-1/end', () => {
    seen.push('end');
    return json(200, {});
  });
  const view = render(
    <QueryClientProvider client={new QueryClient()}>
      <PlaySessionTracker />
    </QueryClientProvider>,
  );
  await act(async () => {
    dispatchQuillmarLaunched({ userGameId: 'ug-5', gameTitle: 'Glass Harbor', source: 'STEAM', pid: null, watchExePath: null });
  });
  let quit!: Promise<void>;
  await act(async () => {
    quit = quitApp();
    await Promise.resolve();
    release();
    await quit;
  });
  expect(seen).toEqual(order);
  expect(shell.telemetry.map((r) => r.eventType)).toEqual(queued);
  expect(shell.playSessions.size).toBe(0);
  view.unmount();
  removeFakeShell();
});

it('says where the banner was that tracking stopped for a path never seen running, until dismissed', async () => {
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'performance'] });
  const shell = installFakeShell();
  await switchOfflineUser('u-1');
  shell.answerValue('is_executable_path_running', false);
  const view = render(
    <QueryClientProvider client={new QueryClient()}>
      <PlaySessionTracker />
    </QueryClientProvider>,
  );
  await act(async () => {
    dispatchQuillmarLaunched({ userGameId: 'ug-6', gameTitle: 'Moss Gate', source: 'STEAM', pid: null, watchExePath: 'C:\\Games\\moss.exe' });
  });
  await act(async () => {
    await vi.advanceTimersByTimeAsync(30 * 60_000);
  });
  expect(screen.queryByText('Moss Gate')).toBeNull();
  const notice = screen.getByRole('status');
  expect(notice.className).toContain('play-session-notice');
  expect(notice.textContent).toContain('Play time tracking stopped: Moss Gate was not seen running.');
  await act(async () => {
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
  });
  expect(screen.queryByRole('status')).toBeNull();
  view.unmount();
  removeFakeShell();
});
