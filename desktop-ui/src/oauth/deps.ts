// The few pieces of the bridge, API client, token store, logger and text table that the sign-in
// flows use. They are small private stand-ins until the shared modules land; everything in this
// folder reaches them only through here, so swapping them is a one-file change.

export type Unlisten = () => void;

type ShellBridge = {
  invoke: (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;
  listen: (event: string, handler: (payload: unknown) => void) => Promise<Unlisten>;
};

function bridge(): ShellBridge | null {
  const b = (globalThis as { __quillmarShellBridge?: ShellBridge }).__quillmarShellBridge;
  return b ?? null;
}

export function isShellWebview(): boolean {
  return bridge() !== null;
}

export async function qmInvoke<T>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  const b = bridge();
  if (!b) throw new Error('Not running inside the desktop shell.');
  return (await b.invoke(cmd, args)) as T;
}

export async function listenMainWindow(event: string, handler: (payload: unknown) => void): Promise<Unlisten> {
  const b = bridge();
  if (!b) throw new Error('Not running inside the desktop shell.');
  return b.listen(event, handler);
}

// --- API client -----------------------------------------------------------------------------

export type ApiAnswer<T = unknown> = { status: number; headers: Record<string, string>; data: T };

/** A rejected service call: `response` is present for an HTTP answer outside 2xx. */
export class HttpError extends Error {
  response?: { status: number; data: unknown };
  code?: string;
  constructor(message: string, response?: { status: number; data: unknown }, code?: string) {
    super(message);
    this.name = 'HttpError';
    this.response = response;
    this.code = code;
  }
}

export function isHttpError(e: unknown): e is HttpError {
  return e instanceof HttpError || (typeof e === 'object' && e !== null && (e as { isHttpError?: boolean }).isHttpError === true);
}

import { API_BASE_URL } from '../config/buildSettings';

export function getApiBaseUrl(): string {
  return API_BASE_URL.trim();
}

async function send<T>(method: string, path: string, body?: unknown, auth?: string): Promise<ApiAnswer<T>> {
  const url = getApiBaseUrl().replace(/\/+$/, '') + '/' + path.replace(/^\/+/, '');
  const headers: Record<string, string> = { accept: 'application/json' };
  if (body !== undefined) headers['content-type'] = 'application/json';
  if (auth) headers.authorization = `Bearer ${auth}`;
  let res: Response;
  try {
    res = await fetch(url, { method, headers, body: body === undefined ? undefined : JSON.stringify(body), signal: AbortSignal.timeout(20000) });
  } catch (e) {
    throw new HttpError(e instanceof Error ? e.message : 'Network Error', undefined, 'ERR_NETWORK');
  }
  const text = await res.text();
  let data: unknown = null;
  try { data = text ? JSON.parse(text) : null; } catch { data = text; }
  if (!res.ok) throw new HttpError(`Request failed with status code ${res.status}`, { status: res.status, data });
  const h: Record<string, string> = {};
  res.headers.forEach((v, k) => { h[k] = v; });
  return { status: res.status, headers: h, data: data as T };
}

type Client = {
  get<T>(path: string): Promise<ApiAnswer<T>>;
  post<T>(path: string, body?: unknown): Promise<ApiAnswer<T>>;
};

export const apiPlain: Client = {
  get: (p) => send('GET', p),
  post: (p, b) => send('POST', p, b),
};

export const api: Client = {
  get: (p) => send('GET', p, undefined, getToken() ?? undefined),
  post: (p, b) => send('POST', p, b, getToken() ?? undefined),
};

export function getApiErrorMessage(e: unknown, fallback: string): string {
  if (!isHttpError(e)) return fallback;
  const m = (e.response?.data as { message?: unknown } | null | undefined)?.message;
  if (typeof m === 'string' && m.trim() !== '') return m;
  if (Array.isArray(m)) {
    const parts = m.filter((x): x is string => typeof x === 'string' && x.trim() !== '');
    if (parts.length) return parts.join(' ');
  }
  return fallback;
}

// --- token store ----------------------------------------------------------------------------

let memoryToken: string | null = null;
export async function initAuthTokenStorage(): Promise<void> {}
export async function clearStoredTokens(_opts?: { force?: boolean; silent?: boolean }): Promise<void> { memoryToken = null; }
export async function refreshSessionIfNeeded(): Promise<boolean> { return memoryToken !== null; }
export function getToken(): string | null { return memoryToken; }
export async function ensureApiSession(): Promise<void> {}

// --- logger ---------------------------------------------------------------------------------

export type Logger = {
  info(event: string, fields?: Record<string, unknown>): void;
  warn(event: string, fields?: Record<string, unknown>, code?: string): void;
};
export function createLogger(_module: string): Logger {
  return { info() {}, warn() {} };
}
