// The test double of the service API: a scripted service behind the page's fetch that records every
// request. The real client, with its hooks, runs on top of it.
import { vi } from 'vitest';

import { ERR_BAD_RESPONSE, ERR_NETWORK, HttpError, isHttpError, type RequestConfig } from '../api/http';

export interface SeenRequest {
  method: string;
  url: URL;
  /** The query parameters. */
  query: Record<string, string>;
  headers: Record<string, string>;
  body: unknown;
  /** Date.now() when the request arrived. */
  at: number;
}

export type Route = (req: SeenRequest) => Response | 'network-error' | Promise<Response | 'network-error'>;

export interface FakeApi {
  seen: SeenRequest[];
  /** Routes by "METHOD /path"; a route may be a list, answered in turn (the last repeats). */
  on(key: string, ...routes: Route[]): void;
  /**
   * Answers "METHOD /path" with 200 and what `fn` returns (given the request body). An `httpError`
   * thrown by `fn` becomes its status and body, or a network failure.
   */
  answer(key: string, fn: (body: unknown) => unknown): void;
  /** The requests to one path. */
  of(method: string, path: string): SeenRequest[];
  count(key: string): number;
  /** Forgets the requests and the routes. */
  reset(): void;
}

export function json(status: number, body: unknown, headers: Record<string, string> = {}): Response {
  return new Response(body === undefined ? '' : JSON.stringify(body), {
    status,
    headers: { 'content-type': 'application/json', ...headers },
  });
}

/** A rejected service call with an answer of this status and body, or (null) with no answer at all. */
export function httpError(status: number | null, data: unknown = {}): HttpError {
  const config: RequestConfig = { method: 'POST', url: '/x', baseURL: '', headers: {}, timeout: 0 };
  if (status === null) return new HttpError('Network Error', ERR_NETWORK, config);
  return new HttpError(`Request failed with status code ${status}`, ERR_BAD_RESPONSE, config, { status, headers: new Headers(), data, config });
}

export interface FakeApiOptions {
  /** Answers every request no route takes; otherwise those answer 404. */
  fallback?: Route;
}

/** Replaces the page's fetch with a fake service and returns it. */
export function installFakeApi(options: FakeApiOptions = {}): FakeApi {
  const routes = new Map<string, Route[]>();
  const api: FakeApi = {
    seen: [],
    on: (key, ...handlers) => void routes.set(key, handlers),
    answer: (key, fn) =>
      api.on(key, async (req) => {
        try {
          return json(200, (await fn(req.body)) ?? {});
        } catch (e) {
          if (!isHttpError(e)) throw e;
          return e.response ? json(e.response.status, e.response.data) : 'network-error';
        }
      }),
    of: (method, path) => api.seen.filter((r) => r.method === method && r.url.pathname === path),
    count: (key) => api.seen.filter((r) => `${r.method} ${r.url.pathname}` === key).length,
    reset: () => {
      api.seen.length = 0;
      routes.clear();
    },
  };
  vi.stubGlobal('fetch', async (input: string, init: RequestInit = {}) => {
    const url = new URL(input);
    const headers = { ...(init.headers as Record<string, string>) };
    const req: SeenRequest = {
      method: init.method ?? 'GET',
      url,
      query: Object.fromEntries(url.searchParams),
      headers,
      body: typeof init.body === 'string' ? JSON.parse(init.body) : undefined,
      at: Date.now(),
    };
    api.seen.push(req);
    const list = routes.get(`${req.method} ${url.pathname}`);
    const handler = !list?.length ? options.fallback : list.length > 1 ? list.shift()! : list[0];
    if (!handler) return json(404, { message: 'not found' });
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
