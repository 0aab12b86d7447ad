// For tests of the screens that read the sign-in state: a settled session, signed out unless the
// test says otherwise, whose every action is a mock.
import { vi } from 'vitest';

import type { AuthState } from './authTypes';

export function fakeAuth(over: Partial<AuthState> = {}): AuthState {
  return {
    user: null,
    token: null,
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
