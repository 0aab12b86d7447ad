import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';

import { dispatchQuillmarLaunched } from '../launch/launchGame';

const posted: string[] = [];
vi.mock('../library/shellDeps', async (importOriginal) => {
  const real = await importOriginal<typeof import('../library/shellDeps')>();
  const call = async (path: string) => {
    posted.push(path);
    return { status: 200, headers: {}, data: path === '/telemetry/play-sessions' ? { id: 'ps-1' } : {} };
  };
  return { ...real, api: { get: call, post: call, patch: call, put: call, delete: call } };
});

const { PlaySessionTracker } = await import('./PlaySessionTracker');

afterEach(cleanup);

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
  expect(posted).toContain('/telemetry/play-sessions/ps-1/end');
  expect(invalidate).toHaveBeenCalledWith({ queryKey: ['telemetry'] });
});
