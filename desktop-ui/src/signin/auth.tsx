// The sign-in state the pages read, and the few auth helpers they call. A private stand-in for
// the shared session layer until it lands; pages reach it only through this file.
import { createContext, useContext, type ReactNode } from 'react';

import { apiPlain, getApiErrorMessage, isHttpError } from '../oauth/deps';
import { signInWithDiscord, type DiscordSignInOptions, type SignInAnswer } from '../oauth/discord';
import { t } from './texts';

export type AuthUser = { id: string; displayName?: string; email?: string };
export type RegisterAnswer = { needsEmailConfirmation?: boolean; message?: string; user?: AuthUser };

export type AuthState = {
  user: AuthUser | null;
  loading: boolean;
  sessionReady: boolean;
  login(email: string, password: string, captchaToken?: string | null): Promise<void>;
  register(input: { email: string; password: string; displayName: string; friendInviteToken?: string; captchaToken?: string }): Promise<RegisterAnswer>;
  loginWithDiscord(opts?: DiscordSignInOptions): Promise<AuthUser | null>;
  applyOAuthSession(answer: SignInAnswer): Promise<AuthUser | null>;
};

const userOf = (a: unknown): AuthUser | null => {
  const u = (a as { user?: AuthUser } | null)?.user;
  return u && typeof u.id === 'string' ? u : null;
};

const standIn: AuthState = {
  user: null,
  loading: false,
  sessionReady: true,
  async login(email, password, captchaToken) {
    await apiPlain.post('/auth/login', { email, password, ...(captchaToken ? { captchaToken } : {}) });
  },
  async register(input) {
    return (await apiPlain.post<RegisterAnswer>('/auth/register', input)).data;
  },
  async loginWithDiscord(opts) {
    return userOf(await signInWithDiscord(opts));
  },
  async applyOAuthSession(answer) {
    return userOf(answer);
  },
};

export const AuthContext = createContext<AuthState>(standIn);

export function AuthProvider({ value, children }: { value: AuthState; children: ReactNode }) {
  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

export function useAuth(): AuthState {
  return useContext(AuthContext);
}

const REAUTH_KEY = 'quillmar:reauth-message';
export function consumeReauthMessage(): string | null {
  try {
    const m = sessionStorage.getItem(REAUTH_KEY);
    sessionStorage.removeItem(REAUTH_KEY);
    return m;
  } catch {
    return null;
  }
}

export function formatAuthFormApiError(e: unknown, fallback: string, opts: { isLogin?: boolean } = {}): string {
  if (isHttpError(e)) {
    const status = e.response?.status;
    if (status === 429) return 'Too many attempts. Please wait a moment and try again.';
    if (status === 502 || status === 503) return 'The server is temporarily unavailable. Please try again shortly.';
    if (!e.response) return 'Could not reach the server. Check your connection and try again.';
    if (status === 409) return 'This email address is already registered.';
    if (status === 401 && opts.isLogin) return t('auth.errors.incorrectCredentials');
    const m = getApiErrorMessage(e, '');
    if (m) return m;
    if (status === 400) return 'Invalid sign-in data. Please try Discord again.';
  }
  const own = e instanceof Error ? e.message.trim() : '';
  return own || fallback;
}

export { getApiErrorMessage };

/** Leaves the page for another route without adding a history entry. */
export function replaceRoute(path: string): void {
  window.location.replace(path);
}
