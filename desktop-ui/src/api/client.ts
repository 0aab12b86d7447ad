// The two clients of the Quillmar service API, the session-ready gate, paging totals, the error
// texts the screens show, and the diagnostics hooks. The bearer and 401 hooks live in bearer.ts.
import { API_BASE_URL } from '../config/buildSettings';
import { createHttpClient, isHttpError, resolveRequestUrl, type HttpError, type RequestConfig } from './http';
import { createLogger, translate } from './platform';

export const API_TIMEOUT_MS = 20_000;
const SLOW_REQUEST_MS = 2000;

const log = createLogger('ui.api');

export function getApiBaseUrl(): string {
  return API_BASE_URL.trim();
}

/** Every endpoint but the three token exchanges: bearer token, 401 refresh, diagnostics. */
export const api = createHttpClient({ baseURL: getApiBaseUrl(), timeout: API_TIMEOUT_MS });
/** Token exchanges only: no token is attached and a 401 is never retried. */
export const apiPlain = createHttpClient({ baseURL: getApiBaseUrl(), timeout: API_TIMEOUT_MS });

// --- session-ready gate -------------------------------------------------------------------------

let sessionReady = false;
let releaseWaiters: (() => void) | null = null;
let waiter: Promise<void> | null = null;

export function isAuthSessionReady(): boolean {
  return sessionReady;
}

export function markAuthSessionReady(): void {
  sessionReady = true;
  releaseWaiters?.();
  releaseWaiters = null;
}

export function waitForAuthSessionReady(): Promise<void> {
  if (sessionReady) return Promise.resolve();
  waiter ??= new Promise<void>((resolve) => {
    releaseWaiters = resolve;
  });
  return waiter;
}

/** Closes the gate again; only tests start a new "page". */
export function resetAuthSessionGateForTest(): void {
  sessionReady = false;
  releaseWaiters = null;
  waiter = null;
}

// --- paths -------------------------------------------------------------------------------------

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

// --- paging totals -----------------------------------------------------------------------------

export const LIBRARY_TOTAL_HEADER = 'x-library-total';
export const FRIENDS_TOTAL_HEADER = 'x-friends-total';
export const SESSIONS_TOTAL_HEADER = 'x-sessions-total';

export function getTotalFromResponseHeaders(headers: Headers | Record<string, string> | undefined, name: string): number | null {
  if (!headers) return null;
  const raw = headers instanceof Headers ? headers.get(name) : (headers[name] ?? headers[name.toLowerCase()]);
  if (raw === null || raw === undefined) return null;
  const text = String(raw).trim();
  if (!/^[+-]?\d+$/.test(text)) return null;
  return Number.parseInt(text, 10);
}

// --- error texts --------------------------------------------------------------------------------

function status(e: unknown): number | undefined {
  return isHttpError(e) ? e.response?.status : undefined;
}

export function getApiErrorMessage(error: unknown, fallback: string): string {
  if (!isHttpError(error)) return fallback;
  const body = error.response?.data as { message?: unknown } | null | undefined;
  const message = body && typeof body === 'object' ? body.message : undefined;
  if (typeof message === 'string') return message.length > 0 ? message : fallback;
  if (Array.isArray(message)) {
    const items = message.filter((m): m is string => typeof m === 'string' && m.length > 0);
    if (items.length > 0) return items.join(' ');
  }
  return fallback;
}

export function isApiServerError(error: unknown): boolean {
  const s = status(error);
  return s !== undefined && s >= 500;
}

export function getApiLoadFailureHint(error: unknown): string {
  return translate(isApiServerError(error) ? 'api.loadFailureServer' : 'api.loadFailureNetwork');
}

/** A request that was sent but got no answer (network failure or time-out). */
function isNoAnswer(error: unknown): boolean {
  return isHttpError(error) && !error.response;
}

function commonText(error: unknown): string | null {
  const s = status(error);
  if (s === 429) return translate('auth.errors.rateLimit');
  if (s === 502 || s === 503) return translate('auth.errors.serverUnavailable');
  if (isNoAnswer(error)) return translate('auth.errors.network');
  return null;
}

export function formatAuthFormApiError(error: unknown, fallback: string, options: { isLogin?: boolean } = {}): string {
  const common = commonText(error);
  if (common) return common;
  const s = status(error);
  if (s === 409) return translate('auth.errors.emailRegistered');
  if (s === 401 && options.isLogin) return translate('auth.errors.incorrectCredentials');
  const apiMessage = getApiErrorMessage(error, '');
  if (apiMessage) return apiMessage;
  if (s === 400) return translate('auth.errors.invalidDiscordData');
  const own = error instanceof Error ? error.message.trim() : '';
  return own || fallback;
}

export function formatCommonApiError(error: unknown, fallback: string): string {
  if (!isHttpError(error)) return fallback;
  return commonText(error) ?? getApiErrorMessage(error, fallback);
}

export function isAuthFailure(error: unknown): boolean {
  return isHttpError(error) && error.response?.status === 401 && !error.qmAuthTransient;
}

export function isUnreachableOrTransientMeError(error: unknown): boolean {
  if (!isHttpError(error)) return false;
  return error.response?.status !== 401 || error.qmAuthTransient === true;
}

// --- diagnostics --------------------------------------------------------------------------------

function pathOf(config: RequestConfig): string {
  return `/${requestPath(config.url)}`;
}

function isAuthPath(path: string): boolean {
  return path.replace(/^\/+/, '').startsWith('auth/');
}

function elapsed(config: RequestConfig | undefined): number {
  const start = config?._qmReqStart;
  return start === undefined ? 0 : Math.round(performance.now() - start);
}

function browserOffline(): boolean {
  return typeof navigator !== 'undefined' && navigator.onLine === false;
}

let diagnosticsAttached = false;

export function attachQuillmarApiDiagnostics(): void {
  if (diagnosticsAttached) return;
  diagnosticsAttached = true;
  for (const client of [api, apiPlain]) {
    // First in line, so the measured time includes the wait for the gate and any refresh.
    client.addRequestHook(
      (config) => ({ ...config, _qmReqStart: performance.now() }),
      { first: true },
    );
    client.addResponseHook(
      {
        onFulfilled: (res) => {
          const path = pathOf(res.config);
          const context = {
            method: (res.config.method || 'GET').toUpperCase(),
            path,
            status: res.status,
            durationMs: elapsed(res.config),
            offline: browserOffline(),
          };
          if (context.durationMs >= SLOW_REQUEST_MS) log.warn('http_slow', context);
          else if (isAuthPath(path)) log.debug('http_response_auth', { ...context, path: '/auth/*' });
          else log.debug('http_response', context);
          return res;
        },
        onRejected: (e) => {
          const err = e as HttpError;
          const config = err?.config;
          const path = config ? pathOf(config) : '';
          log.warn('http_error', {
            method: (config?.method || 'GET').toUpperCase(),
            path: isAuthPath(path) ? '/auth/*' : path,
            status: err?.response?.status ?? 0,
            durationMs: elapsed(config),
            code: err?.code,
          });
          throw e;
        },
      },
      { first: true },
    );
  }
}

// --- public configuration ------------------------------------------------------------------------

export interface PublicAuthConfig {
  turnstileRequired: boolean;
  supabaseUrl: string | null;
  supabasePublishableKey: string | null;
}

/** GET /auth/public-config with the page's own fetch; any failure means no captcha, no hosted config. */
export async function fetchPublicAuthConfig(): Promise<PublicAuthConfig> {
  const none: PublicAuthConfig = { turnstileRequired: false, supabaseUrl: null, supabasePublishableKey: null };
  try {
    const res = await fetch(`${getApiBaseUrl().replace(/\/+$/, '')}/auth/public-config`, {
      headers: { Accept: 'application/json' },
    });
    if (!res.ok) return none;
    const body = (await res.json()) as Record<string, unknown> | null;
    if (!body || typeof body !== 'object') return none;
    return {
      turnstileRequired: body.turnstileRequired === true,
      supabaseUrl: typeof body.supabaseUrl === 'string' ? body.supabaseUrl : null,
      supabasePublishableKey: typeof body.supabasePublishableKey === 'string' ? body.supabasePublishableKey : null,
    };
  } catch {
    return none;
  }
}
