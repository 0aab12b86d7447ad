// A scripted service, sign-in state and query client for the setup screens' tests.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { configure, render } from '@testing-library/react';
import type { ReactNode } from 'react';
import { vi } from 'vitest';

import type { AuthState } from '../auth/AuthState';
import type { AuthUser } from '../auth/userCache';

export { httpError } from '../testing/fakeApi';

// The whole suite runs at once on a busy machine: give awaited screens time to appear.
configure({ asyncUtilTimeout: 10_000 });

/** A call made; for GET, `body` holds the query parameters. */
export type Call = { method: string; path: string; body?: unknown };
export type Answer = (body?: unknown) => unknown;

export function makeFakeService() {
  const calls: Call[] = [];
  const answers = new Map<string, Answer>();
  const respond = async (method: string, path: string, body?: unknown) => {
    calls.push({ method, path, body });
    const answer = answers.get(`${method} ${path.split('?')[0]}`);
    return { status: 200, headers: {}, data: answer ? await answer(body) : {} };
  };
  const api = {
    get: (p: string, config?: { params?: unknown }) => respond('GET', p, config?.params),
    post: (p: string, b?: unknown) => respond('POST', p, b),
    put: (p: string, b?: unknown) => respond('PUT', p, b),
    patch: (p: string, b?: unknown) => respond('PATCH', p, b),
    delete: (p: string) => respond('DELETE', p),
  };
  return {
    api,
    calls,
    answer: (key: string, fn: Answer) => answers.set(key, fn),
    reset: () => {
      calls.length = 0;
      answers.clear();
    },
    of: (method: string, path: string) => calls.filter((c) => c.method === method && c.path.split('?')[0] === path),
  };
}

export const USER: AuthUser = {
  id: 'u1',
  email: 'ana@example.com',
  displayName: 'Ana',
  avatarUrl: null,
  createdAt: '2024-01-01T00:00:00Z',
  shareActivityScheduleWithFriends: true,
  activityTimezone: 'Europe/Warsaw',
};

export function fakeAuth(over: Partial<AuthState> = {}): AuthState {
  return {
    user: USER,
    token: 'tok',
    loading: false,
    sessionReady: true,
    refreshUser: vi.fn(async () => undefined),
    logout: vi.fn(async () => undefined),
    login: vi.fn(async () => undefined),
    register: vi.fn(async () => ({ needsEmailConfirmation: false as const })),
    loginWithDiscord: vi.fn(async () => undefined),
    applyOAuthSession: vi.fn(async () => undefined),
    ...over,
  };
}

export function renderWithClient(ui: ReactNode) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const invalidated: unknown[][] = [];
  const original = client.invalidateQueries.bind(client);
  client.invalidateQueries = ((filter?: { queryKey?: readonly unknown[] }) => {
    if (filter?.queryKey) invalidated.push([...filter.queryKey]);
    return original(filter);
  }) as typeof client.invalidateQueries;
  const wrap = (node: ReactNode) => <QueryClientProvider client={client}>{node}</QueryClientProvider>;
  const result = render(wrap(ui));
  return { ...result, rerender: (node: ReactNode) => result.rerender(wrap(node)), client, invalidated };
}
