// Test doubles: a shell bridge with in-memory token and offline stores that records every call,
// and a scripted service API behind the page's fetch.
import { vi } from 'vitest';

export interface ShellCall {
  cmd: string;
  args?: Record<string, unknown>;
}

export interface FakeShell {
  calls: ShellCall[];
  tokens: { access: string | null; refresh: string | null };
  library: string[];
  telemetry: { id: number; eventType: string; payloadJson: string; createdAt: number; synced: boolean }[];
  /** Commands that reject with this text. */
  failing: Map<string, string>;
  commands(): string[];
}

export function installFakeShell(): FakeShell {
  const shell: FakeShell = {
    calls: [],
    tokens: { access: null, refresh: null },
    library: [],
    telemetry: [],
    failing: new Map(),
    commands: () => shell.calls.map((c) => c.cmd),
  };
  const invoke = async (cmd: string, args?: Record<string, unknown>): Promise<unknown> => {
    shell.calls.push({ cmd, args });
    const failure = shell.failing.get(cmd);
    if (failure !== undefined) throw failure;
    switch (cmd) {
      case 'auth_get_token':
        return shell.tokens.access?.trim() ? shell.tokens.access : null;
      case 'auth_get_refresh_token':
        return shell.tokens.refresh?.trim() ? shell.tokens.refresh : null;
      case 'auth_set_token': {
        const t = String(args?.token ?? '').trim();
        if (!t) shell.tokens = { access: null, refresh: null };
        else shell.tokens.access = t;
        return null;
      }
      case 'auth_set_refresh_token': {
        const t = String(args?.token ?? '').trim();
        shell.tokens.refresh = t || null;
        return null;
      }
      case 'auth_clear_token':
        shell.tokens = { access: null, refresh: null };
        return null;
      case 'auth_clear_refresh_token':
        shell.tokens.refresh = null;
        return null;
      case 'offline_switch_user':
        return null;
      case 'offline_set_library': {
        const rows = JSON.parse(String(args?.entriesJson)) as { dataJson: string }[];
        if (rows.length) shell.library = rows.map((r) => r.dataJson);
        return null;
      }
      case 'offline_get_library':
        return [...shell.library];
      case 'offline_enqueue_telemetry': {
        const id = shell.telemetry.length + 1;
        shell.telemetry.push({ id, eventType: String(args?.eventType), payloadJson: String(args?.payloadJson), createdAt: Date.now(), synced: false });
        return id;
      }
      case 'offline_get_pending_telemetry':
        return shell.telemetry
          .filter((r) => !r.synced)
          .slice(0, Number(args?.limit))
          .map(({ id, eventType, payloadJson, createdAt }) => ({ id, eventType, payloadJson, createdAt }));
      case 'offline_mark_telemetry_synced': {
        const ids = new Set(args?.ids as number[]);
        for (const r of shell.telemetry) if (ids.has(r.id)) r.synced = true;
        return null;
      }
      case 'offline_telemetry_queue_status': {
        const pending = shell.telemetry.filter((r) => !r.synced);
        return { pending: pending.length, oldestPendingAgeMs: pending.length ? Date.now() - pending[0].createdAt : null };
      }
      default:
        throw `unknown command ${cmd}`;
    }
  };
  (window as unknown as { __QUILLMAR__?: unknown }).__QUILLMAR__ = { invoke };
  return shell;
}

export function removeFakeShell(): void {
  delete (window as unknown as { __QUILLMAR__?: unknown }).__QUILLMAR__;
}

export interface SeenRequest {
  method: string;
  url: URL;
  headers: Record<string, string>;
  body: unknown;
}

export type Route = (req: SeenRequest) => Response | Promise<Response> | 'network-error';

export interface FakeApi {
  seen: SeenRequest[];
  /** Handlers by "METHOD /path"; a handler may be a list, answered in turn (the last repeats). */
  on(key: string, ...handlers: Route[]): void;
  count(key: string): number;
}

export function json(status: number, body: unknown, headers: Record<string, string> = {}): Response {
  return new Response(body === undefined ? '' : JSON.stringify(body), {
    status,
    headers: { 'content-type': 'application/json', ...headers },
  });
}

export function installFakeApi(): FakeApi {
  const routes = new Map<string, Route[]>();
  const api: FakeApi = {
    seen: [],
    on: (key, ...handlers) => void routes.set(key, handlers),
    count: (key) => api.seen.filter((r) => `${r.method} ${r.url.pathname}` === key).length,
  };
  vi.stubGlobal('fetch', async (input: string, init: RequestInit = {}) => {
    const url = new URL(input);
    const headers = { ...(init.headers as Record<string, string>) };
    const req: SeenRequest = {
      method: init.method ?? 'GET',
      url,
      headers,
      body: typeof init.body === 'string' ? JSON.parse(init.body) : undefined,
    };
    api.seen.push(req);
    const list = routes.get(`${req.method} ${url.pathname}`);
    if (!list || list.length === 0) return json(404, { message: 'not found' });
    const handler = list.length > 1 ? list.shift()! : list[0];
    // Like the real fetch, an aborted request rejects at once.
    const aborted = new Promise<never>((_, reject) => {
      const signal = init.signal;
      if (signal?.aborted) reject(new DOMException('aborted', 'AbortError'));
      signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')));
    });
    const answer = await Promise.race([Promise.resolve(handler(req)), aborted]);
    if (answer === 'network-error') throw new TypeError('Failed to fetch');
    return answer;
  });
  return api;
}

/** An access token whose `exp` is `secondsLeft` from now. */
export function jwtExpiringIn(secondsLeft: number, nowMs = Date.now()): string {
  const payload = btoa(JSON.stringify({ exp: Math.floor(nowMs / 1000) + secondsLeft, sub: 'u1' }))
    .replace(/\+/g, '-')
    .replace(/\//g, '_')
    .replace(/=+$/, '');
  return `eyJhbGciOiJIUzI1NiJ9.${payload}.sig`;
}

/** Lets pending promise callbacks run (fake timers do not move on their own). */
export async function flush(times = 20): Promise<void> {
  for (let i = 0; i < times; i++) await Promise.resolve();
}
