// Reads the `exp` claim of an access token. A token we cannot read counts as expired, so it is
// refreshed rather than trusted.
export const REFRESH_MARGIN_SECONDS = 300;

export function readTokenExpiry(token: string | null | undefined): number | null {
  if (!token) return null;
  const part = token.split('.')[1];
  if (!part) return null;
  try {
    let b64 = part.replace(/-/g, '+').replace(/_/g, '/');
    while (b64.length % 4 !== 0) b64 += '=';
    const json = JSON.parse(atob(b64)) as { exp?: unknown };
    return typeof json?.exp === 'number' && Number.isFinite(json.exp) ? json.exp : null;
  } catch {
    return null;
  }
}

export function isAccessTokenExpiring(token: string | null | undefined, nowMs = Date.now()): boolean {
  const exp = readTokenExpiry(token);
  return exp === null || exp <= nowMs / 1000 + REFRESH_MARGIN_SECONDS;
}

export function isAccessTokenExpired(token: string | null | undefined, nowMs = Date.now()): boolean {
  const exp = readTokenExpiry(token);
  return exp === null || exp <= nowMs / 1000;
}
