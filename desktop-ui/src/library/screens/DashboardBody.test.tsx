import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeAll, expect, it, vi } from 'vitest';

import { markAuthSessionReady } from '../../api';
import { switchOfflineUser } from '../../offline/shellStore';
import { installFakeApi, json } from '../../testing/fakeApi';
import { installFakeShell, removeFakeShell } from '../../testing/fakeShell';
import { entry } from '../testFixtures';
import { useWholeLibrary } from '../queries';

vi.mock('../../auth/AuthState', () => ({ useAuth: () => ({ user: { id: 'user-1' } }) }));

beforeAll(async () => {
  markAuthSessionReady();
  await switchOfflineUser('user-1');
});

afterEach(() => {
  cleanup();
  removeFakeShell();
});

it('the dashboard shows a library the service answers as empty as empty, not the offline copy', async () => {
  const seed = ['Hollow Pines', 'Iron Tide'].map((title, i) => entry({ userGameId: `seed-${i}`, title }));
  installFakeShell().library = seed.map((e) => JSON.stringify(e));
  installFakeApi().on('GET /games', () => json(200, [], { 'x-library-total': '0' }));
  const client = new QueryClient();
  client.setQueryData(['games', 'offline-seed'], seed);
  const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
  const { result } = renderHook(() => useWholeLibrary(), { wrapper });
  expect(result.current.entries).toEqual(seed);
  await waitFor(() => expect(result.current.entries).toEqual([]));
  expect(result.current.loading).toBe(false);
});
