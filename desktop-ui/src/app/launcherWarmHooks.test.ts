import { describe, expect, it, vi } from 'vitest';

import { afterSignIn, afterSignOut } from '../auth/signInHooks';
import { flush } from '../testing/fakeApi';
import { installLauncherWarmHooks } from './launcherWarmHooks';

const warm = vi.hoisted(() => ({ loaded: false, calls: [] as string[] }));
vi.mock('../library/warm', () => {
  warm.loaded = true;
  return {
    startLauncherWarm: (userId: string) => void warm.calls.push(`start ${userId}`),
    resetLauncherWarm: () => void warm.calls.push('reset'),
  };
});

// In order: the first case needs a page that has loaded no warm-up yet.
describe('the launcher warm-up handed to the sign-in code', () => {
  it('is not loaded for a sign-out before any sign-in', async () => {
    installLauncherWarmHooks();
    afterSignOut();
    await flush();
    expect(warm.loaded).toBe(false);
    expect(warm.calls).toEqual([]);
  });

  it('starts for the signed-in user, and a sign-out while it still loads resets it after the start', async () => {
    afterSignIn('u1');
    afterSignOut();
    expect(warm.calls).toEqual([]);
    await vi.waitFor(() => expect(warm.calls).toEqual(['start u1', 'reset']));
  });
});
