// Signed-in state read by the frame: the current user, whether loading goes on, and whether
// the session is ready. The user comes from the stored access token and the service's
// GET /auth/me; no token or any failure means signed out.
import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';

import { API_BASE_URL } from '../config/buildSettings';
import { qmInvoke } from '../diagnostics/invoke';
import { isShellWebview } from '../shell/bridge';

export interface AuthUser {
  id: string;
  email?: string;
  displayName?: string;
  avatarUrl?: string | null;
}

export interface AuthState {
  user: AuthUser | null;
  loading: boolean;
  sessionReady: boolean;
  signOut(): Promise<void>;
}

const AuthContext = createContext<AuthState | null>(null);

async function readAccessToken(): Promise<string | null> {
  if (isShellWebview()) return (await qmInvoke<string | null>('auth_get_token')) ?? null;
  try {
    return window.localStorage.getItem('quillmar_token');
  } catch {
    return null;
  }
}

async function fetchCurrentUser(token: string): Promise<AuthUser | null> {
  const base = API_BASE_URL.replace(/\/+$/, '');
  const res = await fetch(`${base}/auth/me`, { headers: { Authorization: `Bearer ${token}`, Accept: 'application/json' } });
  if (!res.ok) return null;
  const body = (await res.json()) as Partial<AuthUser> | null;
  return body && typeof body.id === 'string' ? (body as AuthUser) : null;
}

export function AuthProvider({ children }: { children: ReactNode }) {
  const [user, setUser] = useState<AuthUser | null>(null);
  const [loading, setLoading] = useState(true);

  useEffect(() => {
    let cancelled = false;
    (async () => {
      try {
        const token = (await readAccessToken())?.trim();
        const u = token ? await fetchCurrentUser(token) : null;
        if (!cancelled) setUser(u);
      } catch {
        if (!cancelled) setUser(null);
      } finally {
        if (!cancelled) setLoading(false);
      }
    })();
    return () => {
      cancelled = true;
    };
  }, []);

  const signOut = useCallback(async () => {
    if (isShellWebview()) await qmInvoke('auth_clear_token');
    else {
      try {
        window.localStorage.removeItem('quillmar_token');
      } catch {
        /* storage unavailable: nothing stored either */
      }
    }
    setUser(null);
  }, []);

  const value = useMemo<AuthState>(
    () => ({ user, loading, sessionReady: !loading, signOut }),
    [user, loading, signOut],
  );
  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

export function useAuth(): AuthState {
  const ctx = useContext(AuthContext);
  if (!ctx) throw new Error('useAuth must be used within AuthProvider');
  return ctx;
}
