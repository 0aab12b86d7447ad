// The signed-in state every screen reads: the user, the access token, whether the start-up check
// is still running and whether the session has settled, with sign-in, sign-out and their clean-up.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';

import { api, isAuthFailure, markAuthSessionReady } from '../api';
import { createLogger, isShellWebview, resetLauncherWarm, startLauncherWarm, translate } from '../api/platform';
import { ensureOfflineSynced } from '../offline/replay';
import { switchOfflineUser } from '../offline/shellStore';
import { ensureLastAuthOkForExistingSession, isOfflineGraceExpired, isWithinOfflineGrace, markLastAuthOk } from './grace';
import { refreshSessionOnStartup } from './refresh';
import { clearSession } from './session';
import {
  MIN_REFRESH_TOKEN_LENGTH,
  SESSION_INVALIDATED_EVENT,
  clearStoredTokens,
  getRefreshToken,
  getToken,
  initAuthTokenStorage,
  reloadTokensFromSecureStore,
  resetAuthTokenStorage,
  setToken,
} from './tokenStore';
import { loadPersistedQueryCache, savePersistedQueryCache } from './queryPersistence';
import { clearPersistedQueryCache, getCachedUser, setCachedUser, toAuthUser, type AuthUser } from './userCache';

const log = createLogger('ui.auth');

/** The part of the page's query cache that sign-in needs. */
export interface AuthQueryCache {
  invalidateQueries(filter: { queryKey: readonly unknown[] }): unknown;
  clear(): void;
  /** For the per-user copy in local storage: the cache as plain data, and back. */
  snapshot?(): unknown;
  restore?(state: unknown): void;
  subscribe?(listener: () => void): () => void;
}

const PERSIST_DELAY_MS = 1000;

export interface SignInAnswer {
  accessToken: string;
  refreshToken: string;
  user: AuthUser;
}

export type RegisterResult = { needsEmailConfirmation: true; message?: string } | { needsEmailConfirmation: false };

export interface AuthState {
  user: AuthUser | null;
  token: string | null;
  loading: boolean;
  sessionReady: boolean;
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

/** The Discord sign-in flow, installed by the sign-in windows; it answers the service's sign-in answer. */
export type DiscordSignIn = (options?: unknown) => Promise<unknown>;
let discordSignIn: DiscordSignIn | null = null;
export function setDiscordSignIn(fn: DiscordSignIn | null): void {
  discordSignIn = fn;
}

export function normalizeAuthResponse(answer: unknown): SignInAnswer {
  const a = (answer && typeof answer === 'object' ? answer : {}) as Record<string, unknown>;
  const pick = (x: unknown, y: unknown) => (typeof x === 'string' && x.trim() ? x.trim() : typeof y === 'string' ? y.trim() : '');
  const accessToken = pick(a.accessToken, a.access_token);
  const refreshToken = pick(a.refreshToken, a.refresh_token);
  if (!accessToken || !refreshToken) throw new Error(translate('auth.discord.oauth.missingTokens'));
  return { accessToken, refreshToken, user: a.user as AuthUser };
}

const AuthContext = createContext<AuthState | null>(null);

export function useAuth(): AuthState {
  const value = useContext(AuthContext);
  if (!value) throw new Error('useAuth must be used within AuthProvider');
  return value;
}

const LIST_KEYS = [['games'], ['friends'], ['sessions']] as const;

// The first bootstrap of a page in the shell reads the tokens fresh from the shell.
let firstBootstrapOfPage = true;
export function resetAuthBootstrapForTest(): void {
  firstBootstrapOfPage = true;
}

interface Setters {
  setUser(u: AuthUser | null): void;
  setTokenState(t: string | null): void;
  setLoading(v: boolean): void;
  setSessionReady(v: boolean): void;
}

function settle(s: Setters): void {
  markAuthSessionReady();
  s.setSessionReady(true);
  s.setLoading(false);
}

function invalidateLists(cache: AuthQueryCache | undefined): void {
  for (const key of LIST_KEYS) void cache?.invalidateQueries({ queryKey: key });
}

/** GET /auth/me and what its outcome means for the shown user. */
async function checkMe(s: Setters, alive: () => boolean): Promise<void> {
  try {
    const res = await api.get('/auth/me');
    // The answer is shown as the service sent it (the screens' error boundary covers a bad
    // member); the shape check guards only what is read back from storage.
    const data = res.data as Partial<AuthUser> | null;
    const user = toAuthUser(data) ?? (data && typeof data === 'object' && typeof data.id === 'string' ? (data as AuthUser) : null);
    if (!alive()) return;
    if (user) {
      s.setUser(user);
      setCachedUser(user);
    }
  } catch (e) {
    if (!alive()) return;
    if (isAuthFailure(e)) {
      if (isWithinOfflineGrace() && getRefreshToken()) return;
      await clearSession();
      if (!alive()) return;
      s.setUser(null);
      s.setTokenState(null);
    }
    // Unreachable or transient: keep showing the cached user.
  }
}

async function runBootstrap(s: Setters, alive: () => boolean, cache: AuthQueryCache | undefined): Promise<void> {
  const cached = getCachedUser();
  const signOutState = async () => {
    await clearSession();
    if (!alive()) return;
    s.setUser(null);
    s.setTokenState(null);
  };
  try {
    if (cached) s.setUser(cached);
    if (isShellWebview() && firstBootstrapOfPage) {
      firstBootstrapOfPage = false;
      resetAuthTokenStorage();
    }
    await initAuthTokenStorage();
    if (!alive()) return;
    if (isOfflineGraceExpired()) {
      await clearStoredTokens({ force: true });
      await signOutState();
      return;
    }
    const hasTokens = () => !!getToken() || !!getRefreshToken();
    ensureLastAuthOkForExistingSession(hasTokens());
    s.setTokenState(getToken());
    if (!hasTokens()) {
      await reloadTokensFromSecureStore();
      if (!alive()) return;
      if (!hasTokens()) {
        if (cached) await signOutState();
        return;
      }
    }
    const ok = await refreshSessionOnStartup();
    if (!alive()) return;
    s.setTokenState(getToken());
    if (!hasTokens()) {
      if (cached) await signOutState();
      return;
    }
    if (!ok && !getToken() && !isWithinOfflineGrace()) {
      await signOutState();
      return;
    }
    await checkMe(s, alive);
    if (!alive()) return;
    if (getToken()) {
      const id = getCachedUser()?.id;
      if (id) {
        await switchOfflineUser(id);
        // The warm-up's own requests wait for the gate this bootstrap opens: never wait for it here.
        void startLauncherWarm(id);
      }
      invalidateLists(cache);
    }
  } finally {
    if (alive()) settle(s);
  }
}

export function AuthProvider({ children, queryCache }: { children: ReactNode; queryCache?: AuthQueryCache }) {
  const [user, setUser] = useState<AuthUser | null>(() => getCachedUser());
  const [token, setTokenState] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [sessionReady, setSessionReady] = useState(false);
  const setters = useMemo<Setters>(() => ({ setUser, setTokenState, setLoading, setSessionReady }), []);
  const cacheRef = useRef(queryCache);
  cacheRef.current = queryCache;

  // Start-up bootstrap, once per mount.
  useEffect(() => {
    let mounted = true;
    void runBootstrap(setters, () => mounted, cacheRef.current);
    return () => {
      mounted = false;
    };
  }, [setters]);

  // The per-user copy of the query cache, kept while a user is known.
  const userId = user?.id ?? null;
  useEffect(() => {
    const cache = cacheRef.current;
    if (!userId || !cache?.snapshot || !cache.restore || !cache.subscribe) return;
    const saved = loadPersistedQueryCache(userId);
    if (saved) cache.restore(saved);
    let timer: ReturnType<typeof setTimeout> | null = null;
    const save = () => {
      timer = null;
      // A sign-out in between has removed the copy; do not write it back.
      if (getCachedUser()?.id === userId) savePersistedQueryCache(userId, cache.snapshot!());
    };
    const unsubscribe = cache.subscribe(() => {
      timer ??= setTimeout(save, PERSIST_DELAY_MS);
    });
    return () => {
      unsubscribe();
      if (timer) clearTimeout(timer);
    };
  }, [userId]);

  // Session-invalidated clean-up: once per event.
  useEffect(() => {
    const onInvalidated = () => {
      void (async () => {
        const id = getCachedUser()?.id ?? null;
        await ensureOfflineSynced();
        await switchOfflineUser(null);
        await clearSession(id);
        setTokenState(null);
        setUser(null);
        resetLauncherWarm();
        settle(setters);
      })();
    };
    window.addEventListener(SESSION_INVALIDATED_EVENT, onInvalidated);
    return () => window.removeEventListener(SESSION_INVALIDATED_EVENT, onInvalidated);
  }, [setters]);

  const applyOAuthSession = useCallback(
    async (answer: unknown) => {
      const normalized = normalizeAuthResponse(answer);
      const previousId = getCachedUser()?.id ?? null;
      log.info('auth_response_tokens', {
        accessLength: normalized.accessToken.length,
        refreshLength: normalized.refreshToken.length,
        minRefreshLength: MIN_REFRESH_TOKEN_LENGTH,
      });
      await setToken(normalized.accessToken, normalized.refreshToken);
      markLastAuthOk();
      const signedIn = toAuthUser(normalized.user) ?? (normalized.user as AuthUser);
      setTokenState(getToken());
      setUser(signedIn);
      setCachedUser(signedIn);
      await switchOfflineUser(signedIn?.id ?? null);
      if (previousId && previousId !== signedIn?.id) {
        clearPersistedQueryCache(previousId);
        cacheRef.current?.clear();
      }
      settle(setters);
      if (signedIn?.id) void startLauncherWarm(signedIn.id);
      invalidateLists(cacheRef.current);
    },
    [setters],
  );

  const login = useCallback<AuthState['login']>(
    async (email, password, options = {}) => {
      const body: Record<string, unknown> = { email, password };
      if (options.captchaToken) body.captchaToken = options.captchaToken;
      const res = await api.post('/auth/login', body);
      await applyOAuthSession(res.data);
    },
    [applyOAuthSession],
  );

  const register = useCallback<AuthState['register']>(
    async (email, password, displayName, options = {}) => {
      const body: Record<string, unknown> = { email, password, displayName };
      if (options.friendInviteToken) body.friendInviteToken = options.friendInviteToken;
      if (options.captchaToken) body.captchaToken = options.captchaToken;
      const res = await api.post<Record<string, unknown>>('/auth/register', body);
      if (res.data?.needsEmailConfirmation === true) {
        const message = typeof res.data.message === 'string' ? res.data.message : undefined;
        return { needsEmailConfirmation: true, message };
      }
      await applyOAuthSession(res.data);
      return { needsEmailConfirmation: false };
    },
    [applyOAuthSession],
  );

  const loginWithDiscord = useCallback<AuthState['loginWithDiscord']>(
    async (options) => {
      try {
        if (!discordSignIn) throw new Error('Discord sign-in is not available');
        await applyOAuthSession(await discordSignIn(options));
      } finally {
        settle(setters);
      }
    },
    [applyOAuthSession, setters],
  );

  const logout = useCallback(async () => {
    const id = getCachedUser()?.id ?? null;
    await ensureOfflineSynced();
    await switchOfflineUser(null);
    await clearSession(id);
    resetLauncherWarm();
    setTokenState(null);
    setUser(null);
    settle(setters);
  }, [setters]);

  const refreshUser = useCallback(() => checkMe(setters, () => true), [setters]);

  const value = useMemo<AuthState>(
    () => ({ user, token, loading, sessionReady, refreshUser, login, loginWithDiscord, applyOAuthSession, register, logout }),
    [user, token, loading, sessionReady, refreshUser, login, loginWithDiscord, applyOAuthSession, register, logout],
  );
  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}
