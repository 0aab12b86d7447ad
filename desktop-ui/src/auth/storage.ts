// Browser storage that never throws: a page whose storage is unavailable behaves as empty.
export const LEGACY_ACCESS_KEY = 'quillmar_token';
export const LEGACY_REFRESH_KEY = 'quillmar_refresh_v1';
export const LAST_AUTH_OK_KEY = 'quillmar:last_auth_ok_v1';
export const REAUTH_MESSAGE_KEY = 'quillmar:reauth-message';
export const USER_CACHE_KEY = 'quillmar_user_cache';
export const QUERY_CACHE_KEY = 'quillmar_query_cache';

type Area = 'local' | 'session';

function area(kind: Area): Storage | null {
  try {
    return kind === 'local' ? window.localStorage : window.sessionStorage;
  } catch {
    return null;
  }
}

export function readKey(key: string, kind: Area = 'local'): string | null {
  try {
    return area(kind)?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** True when the value was stored. */
export function writeKey(key: string, value: string, kind: Area = 'local'): boolean {
  try {
    const storage = area(kind);
    storage?.setItem(key, value);
    return !!storage;
  } catch {
    // Storage full or refused: the value is simply not kept.
    return false;
  }
}

export function removeKey(key: string, kind: Area = 'local'): void {
  try {
    area(kind)?.removeItem(key);
  } catch {
    // Nothing stored either.
  }
}
