// Small private stand-ins for the bridge, logger, service client, text table and offline cache
// that the library code needs. They keep the same call shapes as the shared modules so that
// switching to those is a change of imports in this one file.
import type { LibraryEntry } from './types';
import { libraryTexts } from './texts';

type ShellBridge = { isShell?: boolean; invoke(cmd: string, args?: unknown): Promise<unknown> };

function bridge(): ShellBridge | undefined {
  return (window as unknown as { __QUILLMAR__?: ShellBridge }).__QUILLMAR__;
}

// Evaluated at each use: the bridge may be injected after a module is loaded.
export function isShellWebview(): boolean {
  return typeof window !== 'undefined' && bridge() != null;
}

export async function qmInvoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  const b = bridge();
  if (!b) throw new Error(`Shell command ${cmd} is not available outside the desktop app.`);
  return (await b.invoke(cmd, args ?? {})) as T;
}

export interface UiLogger {
  trace(event: string, context?: Record<string, unknown>): void;
  debug(event: string, context?: Record<string, unknown>): void;
  info(event: string, context?: Record<string, unknown>): void;
  warn(event: string, context?: Record<string, unknown>, code?: string): void;
  error(event: string, context?: Record<string, unknown>, error?: unknown, code?: string): void;
  fatal(event: string, context?: Record<string, unknown>, error?: unknown, code?: string): void;
}

export function createLogger(_module: string): UiLogger {
  const none = () => {};
  return { trace: none, debug: none, info: none, warn: none, error: none, fatal: none };
}

export function translate(key: string, vars?: Record<string, string | number>): string {
  let text = libraryTexts[key] ?? key;
  for (const [name, value] of Object.entries(vars ?? {})) text = text.split(`{${name}}`).join(String(value));
  return text;
}

export interface ApiAnswer<T = unknown> {
  status: number;
  headers: Record<string, string>;
  data: T;
}
export interface ApiOptions {
  params?: Record<string, string | number | boolean>;
  headers?: Record<string, string>;
  timeout?: number;
}

async function send<T>(method: string, path: string, body?: unknown, options?: ApiOptions): Promise<ApiAnswer<T>> {
  const url = new URL(path.replace(/^\//, ''), (import.meta.env.VITE_QM_API_BASE as string | undefined) ?? location.origin + '/');
  for (const [k, v] of Object.entries(options?.params ?? {})) url.searchParams.set(k, String(v));
  const res = await fetch(url, {
    method,
    headers: { 'Content-Type': 'application/json', ...(options?.headers ?? {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(options?.timeout ?? 20000),
  });
  const text = await res.text();
  const data = (text ? JSON.parse(text) : null) as T;
  const headers: Record<string, string> = {};
  res.headers.forEach((v, k) => (headers[k] = v));
  if (!res.ok) throw Object.assign(new Error(`Request failed with status ${res.status}`), { response: { status: res.status, data } });
  return { status: res.status, headers, data };
}

export const api = {
  get: <T = unknown>(path: string, options?: ApiOptions) => send<T>('GET', path, undefined, options),
  post: <T = unknown>(path: string, body?: unknown, options?: ApiOptions) => send<T>('POST', path, body, options),
  put: <T = unknown>(path: string, body?: unknown, options?: ApiOptions) => send<T>('PUT', path, body, options),
  patch: <T = unknown>(path: string, body?: unknown, options?: ApiOptions) => send<T>('PATCH', path, body, options),
  delete: <T = unknown>(path: string, options?: ApiOptions) => send<T>('DELETE', path, undefined, options),
};

export async function fetchAllLibraryEntriesWithOfflineFallback(options: {
  sortField: string;
  sortDir: 'asc' | 'desc';
}): Promise<LibraryEntry[]> {
  const all: LibraryEntry[] = [];
  for (;;) {
    const page = await api.get<LibraryEntry[]>('/games', {
      params: { limit: 200, offset: all.length, sortField: options.sortField, sortDir: options.sortDir },
    });
    all.push(...page.data);
    const total = Number.parseInt(page.headers['x-library-total'] ?? '', 10);
    if (page.data.length === 0 || !(all.length < (Number.isNaN(total) ? 0 : total))) return all;
  }
}

export async function getLibraryCache(): Promise<LibraryEntry[]> {
  if (!isShellWebview()) return [];
  try {
    const rows = await qmInvoke<string[]>('offline_get_library');
    return (rows ?? []).map((row) => JSON.parse(row) as LibraryEntry);
  } catch {
    return [];
  }
}

export async function setLibraryCache(entries: LibraryEntry[]): Promise<void> {
  if (!isShellWebview() || entries.length === 0) return;
  try {
    await qmInvoke('offline_set_library', { entriesJson: JSON.stringify(entries) });
  } catch {
    // The cache is only a fallback; the next library load writes it again.
  }
}

export async function enqueueTelemetry(eventType: string, payload: Record<string, unknown>): Promise<number | null> {
  if (!isShellWebview()) return null;
  try {
    return await qmInvoke<number>('offline_enqueue_telemetry', { eventType, payloadJson: JSON.stringify(payload) });
  } catch {
    return null;
  }
}

export const QUILLMAR_TELEMETRY_SYNCED = 'quillmar:telemetry-synced';

export function startOfflineSync(): void {}

// The query cache surface used here (a subset of the query library's client).
export interface QueryClientLike {
  invalidateQueries(filters: { queryKey: readonly unknown[] }): unknown;
  setQueriesData?(filters: { queryKey: readonly unknown[] }, updater: (old: unknown) => unknown): unknown;
}

const noQueryClient: QueryClientLike = { invalidateQueries: () => undefined };

// Until the page's query cache is provided, invalidations have nothing to refresh.
export function useQueryClientLike(): QueryClientLike {
  return noQueryClient;
}

export function getApiErrorMessage(error: unknown, fallback: string): string {
  const data = (error as { response?: { data?: unknown } } | null)?.response?.data as
    | { message?: unknown; error?: unknown }
    | undefined;
  const text = typeof data?.message === 'string' ? data.message : typeof data?.error === 'string' ? data.error : '';
  return text.trim() || fallback;
}
