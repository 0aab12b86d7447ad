import type { QueryClient } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const critical = vi.fn<(client: QueryClient, userId: string) => Promise<void>>();
const deferred = vi.fn<(client: QueryClient, userId: string) => Promise<void>>();
vi.mock('./launcherWarm', () => ({
  warmLauncherCacheCritical: (c: QueryClient, u: string) => critical(c, u),
  warmLauncherCacheDeferred: (c: QueryClient, u: string) => deferred(c, u),
}));

const { launcherWarmState, resetLauncherWarm, startLauncherWarm } = await import('./warm');
const { createPageQueryClient } = await import('../query/client');

function gate() {
  let open!: () => void;
  let fail!: (e: unknown) => void;
  const promise = new Promise<void>((r, j) => {
    open = r;
    fail = j;
  });
  return { promise, open, fail };
}

// The warm-up fills the page's query cache: each test's page has a fresh one.
let page: QueryClient;
beforeEach(() => {
  page = createPageQueryClient();
});

afterEach(() => {
  resetLauncherWarm();
  critical.mockReset();
  deferred.mockReset();
});

describe('launcher warm-up', () => {
  it('a second sign-in of the same user joins the running warm-up', async () => {
    const g = gate();
    critical.mockReturnValue(g.promise);
    deferred.mockResolvedValue();
    const first = startLauncherWarm('u1');
    expect(startLauncherWarm('u1')).toBe(first);
    g.open();
    await first;
    await vi.waitFor(() => expect(deferred).toHaveBeenCalledTimes(1));
    expect(critical).toHaveBeenCalledTimes(1);
    expect(launcherWarmState()).toEqual({ userId: 'u1', criticalDone: true });
  });

  it('another user starts a new generation; the superseded one starts no deferred phase', async () => {
    const a = gate();
    const b = gate();
    critical.mockReturnValueOnce(a.promise).mockReturnValueOnce(b.promise);
    deferred.mockResolvedValue();
    const first = startLauncherWarm('u1');
    const second = startLauncherWarm('u2');
    expect(second).not.toBe(first);
    await vi.waitFor(() => expect(critical).toHaveBeenCalledTimes(2));
    a.open();
    await first;
    expect(launcherWarmState()).toEqual({ userId: 'u2', criticalDone: false });
    b.open();
    await second;
    await vi.waitFor(() => expect(deferred).toHaveBeenCalledTimes(1));
    expect(deferred.mock.calls[0][1]).toBe('u2');
  });

  it('a failed critical phase still fulfils, marks it done and starts nothing more', async () => {
    critical.mockRejectedValue(new Error('offline'));
    await expect(startLauncherWarm('u1')).resolves.toBeUndefined();
    expect(launcherWarmState()).toEqual({ userId: 'u1', criticalDone: true });
    expect(deferred).not.toHaveBeenCalled();
  });

  it('after a reset the same user warms up again; a reset during the warm-up drops its deferred phase', async () => {
    const g = gate();
    critical.mockReturnValueOnce(g.promise).mockResolvedValue();
    deferred.mockResolvedValue();
    const first = startLauncherWarm('u1');
    resetLauncherWarm();
    g.open();
    await first;
    expect(deferred).not.toHaveBeenCalled();
    expect(launcherWarmState()).toBeNull();
    await startLauncherWarm('u1');
    expect(critical).toHaveBeenCalledTimes(2);
  });

  it("fills the page's query cache", async () => {
    critical.mockResolvedValue();
    deferred.mockResolvedValue();
    await startLauncherWarm('u1');
    expect(critical).toHaveBeenCalledWith(page, 'u1');
  });
});
