// What a request's URL says: its path, whether it is one of the public auth endpoints (never a
// token, never a 401 retry), and whether it goes to the service API's own origin.
import { getApiBaseUrl } from './client';
import { resolveRequestUrl, type RequestConfig } from './http';

const PUBLIC_AUTH_PREFIXES = [
  'auth/login',
  'auth/register',
  'auth/refresh',
  'auth/oauth/complete',
  'auth/oauth/exchange',
  'auth/public-config',
  'auth/forgot-password',
  'auth/reset-password',
];

/** The request's path name without its leading "/" (the URL's path when it is absolute). */
export function requestPath(url: string): string {
  let path = url;
  if (/^[a-z][a-z0-9+.-]*:/i.test(url)) {
    try {
      path = new URL(url).pathname;
    } catch {
      path = url;
    }
  }
  return path.split(/[?#]/)[0].replace(/^\/+/, '');
}

export function isPublicAuthPath(url: string): boolean {
  const path = requestPath(url);
  return PUBLIC_AUTH_PREFIXES.some((p) => path.startsWith(p));
}

/** True when the request goes to the service API's own origin (never hand a token elsewhere). */
export function isApiOriginRequest(config: Pick<RequestConfig, 'url' | 'baseURL'>): boolean {
  try {
    return new URL(resolveRequestUrl(config)).origin === new URL(getApiBaseUrl()).origin;
  } catch {
    return false;
  }
}
