import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { markAuthSessionReady } from '../api';
import { installFakeApi, type FakeApi } from '../testing/fakeApi';

let configured: unknown = true;
let service: FakeApi;
const { useDiscordConnection } = await import('./useDiscordConnection');

function setup() {
  const qc = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={qc}>{children}</QueryClientProvider>;
  return { qc, ...renderHook(() => useDiscordConnection(), { wrapper }) };
}

beforeEach(() => {
  service = installFakeApi();
  service.answer('GET /discord/configured', () => ({ configured }));
  service.answer('GET /discord/status', () => ({ linked: true }));
  markAuthSessionReady();
});

describe('useDiscordConnection', () => {
  it('reads the status only once Discord is configured, and refresh invalidates status and channels', async () => {
    configured = true;
    const { result, qc } = setup();
    expect(result.current.configured).toBe(false);
    expect(result.current.loading).toBe(true);
    await waitFor(() => expect(result.current.status).toEqual({ linked: true }));
    expect(result.current.configured).toBe(true);
    expect(result.current.loading).toBe(false);
    const spy = vi.spyOn(qc, 'invalidateQueries');
    await act(() => result.current.refresh());
    expect(spy.mock.calls.map((c) => c[0]?.queryKey)).toEqual([['discord', 'status'], ['discord', 'saved-channels']]);
  });

  it.each([[false], ['yes'], [undefined]])('stays hidden and never asks for the status when configured is %j', async (value) => {
    configured = value;
    const { result } = setup();
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(result.current.configured).toBe(false);
    expect(result.current.status).toBeNull();
    expect(service.seen.map((r) => r.url.pathname)).toEqual(['/discord/configured']);
  });
});
