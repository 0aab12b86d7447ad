// For tests of the social screens (and the session screens beside them): a fresh page query
// cache around the screen, the toasts, and each test's fake service API and timers.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, render } from '@testing-library/react';
import type { ReactElement, ReactNode } from 'react';
import { afterEach, beforeEach, vi } from 'vitest';

import { markAuthSessionReady, resetAuthSessionGateForTest } from '../api';
import { Toaster } from '../frame/toast';
import { flush, installFakeApi, type FakeApi } from '../testing/fakeApi';

export function createTestQueryClient(): QueryClient {
  return new QueryClient({ defaultOptions: { queries: { retry: false, gcTime: Infinity } } });
}

export function renderWithQueryClient(ui: ReactElement, client: QueryClient = createTestQueryClient()) {
  const wrapper = ({ children }: { children: ReactNode }) => (
    <QueryClientProvider client={client}>
      {children}
      <Toaster />
    </QueryClientProvider>
  );
  const result = render(ui, { wrapper });
  return { ...result, client };
}

export interface ScreenTestOptions {
  /** Keep the real timers: the query cache then hands results over on its own. */
  realTimers?: boolean;
  /** Fake the clock too, at this moment. */
  now?: number | Date;
}

/**
 * Gives each test of the file fake timers (unless told otherwise), the auth gate open and a fresh
 * fake service API, which the returned object stands for; after each test the screen is
 * unmounted and the globals are restored.
 */
export function fakeApiForEachTest({ realTimers = false, now }: ScreenTestOptions = {}): FakeApi {
  let current: FakeApi | null = null;
  beforeEach(() => {
    if (!realTimers) {
      vi.useFakeTimers(
        now === undefined ? { toFake: ['setTimeout', 'clearTimeout'] } : { now, toFake: ['setTimeout', 'clearTimeout', 'Date'] },
      );
    }
    resetAuthSessionGateForTest();
    markAuthSessionReady();
    current = installFakeApi();
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });
  const fake = () => {
    if (!current) throw new Error('the fake API exists only while a test runs');
    return current;
  };
  return {
    get seen() {
      return fake().seen;
    },
    on: (key, ...routes) => fake().on(key, ...routes),
    answer: (key, fn) => fake().answer(key, fn),
    of: (method, path) => fake().of(method, path),
    count: (key) => fake().count(key),
    reset: () => fake().reset(),
  };
}

/** Lets `ms` of fake time pass, then the promise callbacks waiting on it. */
export async function advance(ms: number): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
    await flush();
  });
}
