// The shapes the sign-in state shares between its provider and its hooks.
import type { AuthUser } from './userCache';

/** The part of the page's query cache that sign-in needs. */
export interface AuthQueryCache {
  invalidateQueries(filter: { queryKey: readonly unknown[] }): unknown;
  clear(): void;
  /** For the per-user copy in local storage: the cache as plain data, and back. */
  snapshot?(): unknown;
  restore?(state: unknown): void;
  subscribe?(listener: () => void): () => void;
}

/** A sign-in answer once checked: both tokens there and trimmed, the user as the service sent it. */
export interface CheckedSignInAnswer {
  accessToken: string;
  refreshToken: string;
  user: AuthUser;
}

export type RegisterResult = { needsEmailConfirmation: true; message?: string } | { needsEmailConfirmation: false };

export interface AuthActions {
  refreshUser(): Promise<void>;
  login(email: string, password: string, options?: { captchaToken?: string }): Promise<void>;
  loginWithDiscord(options?: unknown): Promise<void>;
  applyOAuthSession(answer: unknown): Promise<void>;
  register(
    email: string,
    password: string,
    displayName: string,
    options?: { friendInviteToken?: string; captchaToken?: string },
  ): Promise<RegisterResult>;
  logout(): Promise<void>;
}

export interface AuthSessionState {
  user: AuthUser | null;
  token: string | null;
  loading: boolean;
  sessionReady: boolean;
}

export interface AuthState extends AuthSessionState, AuthActions {}

/** What the bootstrap and the actions change of the session state. */
export interface AuthSetters {
  setUser(u: AuthUser | null): void;
  setTokenState(t: string | null): void;
  setLoading(v: boolean): void;
  setSessionReady(v: boolean): void;
}

/** The query cache as the provider holds it: read at the moment it is needed. */
export interface AuthCacheRef {
  readonly current: AuthQueryCache | undefined;
}
