// The last known user, kept so the launcher can show who is signed in before the service
// answers (and while it cannot be reached), and the per-user persisted query cache.
import { QUERY_CACHE_KEY, USER_CACHE_KEY, readKey, removeKey, writeKey } from './storage';

export interface AuthUser {
  id: string;
  email: string;
  displayName: string;
  avatarUrl: string | null;
  createdAt: string;
  shareActivityScheduleWithFriends: boolean;
  activityTimezone: string | null;
}

const optionalText = (v: unknown) => v === undefined || v === null || typeof v === 'string';

/** The user when the value has the shape the screens rely on, else null. */
export function toAuthUser(value: unknown): AuthUser | null {
  if (!value || typeof value !== 'object' || Array.isArray(value)) return null;
  const u = value as Record<string, unknown>;
  for (const key of ['id', 'email', 'displayName', 'createdAt']) if (typeof u[key] !== 'string') return null;
  if (!optionalText(u.avatarUrl) || !optionalText(u.activityTimezone)) return null;
  if (u.shareActivityScheduleWithFriends !== undefined && typeof u.shareActivityScheduleWithFriends !== 'boolean') return null;
  return {
    ...(u as object),
    id: u.id as string,
    email: u.email as string,
    displayName: u.displayName as string,
    createdAt: u.createdAt as string,
    avatarUrl: (u.avatarUrl as string | null | undefined) ?? null,
    shareActivityScheduleWithFriends: (u.shareActivityScheduleWithFriends as boolean | undefined) ?? true,
    activityTimezone: (u.activityTimezone as string | null | undefined) ?? null,
  };
}

export function getCachedUser(): AuthUser | null {
  const raw = readKey(USER_CACHE_KEY);
  if (!raw) return null;
  try {
    return toAuthUser(JSON.parse(raw));
  } catch {
    return null;
  }
}

export function setCachedUser(user: AuthUser | null): void {
  if (user) writeKey(USER_CACHE_KEY, JSON.stringify(user));
  else removeKey(USER_CACHE_KEY);
}

export function userScopedKey(base: string, userId: string): string {
  return `${base}:${userId}`;
}

export function queryCacheStorageKey(userId: string): string {
  return userScopedKey(QUERY_CACHE_KEY, userId);
}

export function clearPersistedQueryCache(userId?: string | null): void {
  if (userId) removeKey(queryCacheStorageKey(userId));
  removeKey(QUERY_CACHE_KEY);
}
