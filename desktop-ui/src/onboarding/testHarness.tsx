// A sign-in state, service and query client for the setup screens' tests.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { render } from '@testing-library/react';
import type { ReactNode } from 'react';

import { markAuthSessionReady } from '../api';
import type { AuthState } from '../auth/authTypes';
import { fakeAuth } from '../auth/fakeAuth';
import type { AuthUser } from '../auth/userCache';
import { installFakeApi, json, type FakeApi } from '../testing/fakeApi';

export const USER: AuthUser = {
  id: 'u1',
  email: 'ana@example.com',
  displayName: 'Ana',
  avatarUrl: null,
  createdAt: '2024-01-01T00:00:00Z',
  shareActivityScheduleWithFriends: true,
  activityTimezone: 'Europe/Warsaw',
};

/** The sign-in state of USER. */
export const signedInAuth = (over: Partial<AuthState> = {}): AuthState => fakeAuth({ user: USER, token: 'tok', ...over });

/** A fresh start for a setup screen: empty storage, the session ready, a service with no store linked that answers the rest with {}. */
export function freshSetupService(): FakeApi {
  localStorage.clear();
  sessionStorage.clear();
  const service = installFakeApi({ fallback: () => json(200, {}) });
  markAuthSessionReady();
  service.answer('GET /platforms/status', () => []);
  return service;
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
