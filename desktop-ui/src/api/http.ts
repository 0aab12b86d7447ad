// A small HTTP client over the page's fetch: a base URL and a time-out per instance, and request
// and response hooks. Answers outside 2xx, time-outs and network failures reject with HttpError.
export type Method = 'GET' | 'POST' | 'PUT' | 'PATCH' | 'DELETE';
export type QueryValue = string | number | boolean | null | undefined | readonly (string | number)[];

export interface RequestConfig {
  method: Method;
  /** A path relative to the base URL, or an absolute URL. */
  url: string;
  baseURL: string;
  headers: Record<string, string>;
  params?: Record<string, QueryValue>;
  data?: unknown;
  timeout: number;
  /** Start time of the request, from the page's high-resolution clock. */
  _qmReqStart?: number;
  /** Set once the request has been re-sent after a 401. */
  _qmRetry401?: boolean;
  /** The request goes out only with the session's token: without one it fails unsent. */
  requireBearer?: boolean;
}

export interface ApiResponse<T = unknown> {
  status: number;
  headers: Headers;
  data: T;
  config: RequestConfig;
}

export const ERR_TIMEOUT = 'ECONNABORTED';
export const ERR_NETWORK = 'ERR_NETWORK';
export const ERR_BAD_RESPONSE = 'ERR_BAD_RESPONSE';
/** A request that needs the session's token, refused before it went out because there is none. */
export const ERR_NO_TOKEN = 'ERR_NO_TOKEN';

export class HttpError extends Error {
  readonly isHttpError = true;
  /** The answer, when one came. */
  response?: ApiResponse;
  /** The client's error code: time-out, network failure or an error status. */
  code: string;
  config: RequestConfig;
  /** Set when a 401's token refresh failed for a transient reason. */
  qmAuthTransient?: boolean;

  constructor(message: string, code: string, config: RequestConfig, response?: ApiResponse) {
    super(message);
    this.name = 'HttpError';
    this.code = code;
    this.config = config;
    this.response = response;
  }
}

export function isHttpError(e: unknown): e is HttpError {
  return !!e && typeof e === 'object' && (e as { isHttpError?: unknown }).isHttpError === true;
}

export interface RequestOptions {
  params?: Record<string, QueryValue>;
  headers?: Record<string, string>;
  timeout?: number;
  requireBearer?: boolean;
}

type RequestHook = (config: RequestConfig) => RequestConfig | Promise<RequestConfig>;
interface ResponseHook {
  onFulfilled?: (r: ApiResponse) => ApiResponse | Promise<ApiResponse>;
  onRejected?: (e: unknown) => ApiResponse | Promise<ApiResponse>;
}

export interface HttpClient {
  readonly baseURL: string;
  readonly timeout: number;
  /** Request hooks run in their list order; `first` puts a hook at the front. */
  addRequestHook(hook: RequestHook, options?: { first?: boolean }): void;
  addResponseHook(hook: ResponseHook, options?: { first?: boolean }): void;
  request<T = unknown>(config: RequestConfig): Promise<ApiResponse<T>>;
  get<T = unknown>(url: string, options?: RequestOptions): Promise<ApiResponse<T>>;
  delete<T = unknown>(url: string, body?: unknown, options?: RequestOptions): Promise<ApiResponse<T>>;
  post<T = unknown>(url: string, body?: unknown, options?: RequestOptions): Promise<ApiResponse<T>>;
  put<T = unknown>(url: string, body?: unknown, options?: RequestOptions): Promise<ApiResponse<T>>;
  patch<T = unknown>(url: string, body?: unknown, options?: RequestOptions): Promise<ApiResponse<T>>;
}

function encodeQuery(params: Record<string, QueryValue> | undefined): string {
  if (!params) return '';
  const parts: string[] = [];
  for (const [name, value] of Object.entries(params)) {
    if (value === undefined || value === null) continue;
    const text = Array.isArray(value) ? value.join(',') : String(value);
    parts.push(`${encodeURIComponent(name)}=${encodeURIComponent(text)}`);
  }
  return parts.length ? `?${parts.join('&')}` : '';
}

/** The full URL a request goes to (an absolute URL is used as it is). */
export function resolveRequestUrl(config: Pick<RequestConfig, 'url' | 'baseURL' | 'params'>): string {
  const absolute = /^[a-z][a-z0-9+.-]*:/i.test(config.url);
  const base = config.baseURL.replace(/\/+$/, '');
  const path = config.url.startsWith('/') ? config.url : `/${config.url}`;
  return (absolute ? config.url : `${base}${path}`) + encodeQuery(config.params);
}

function parseBody(text: string): unknown {
  if (text === '') return null;
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

async function send(config: RequestConfig): Promise<ApiResponse> {
  const controller = new AbortController();
  let timedOut = false;
  const timer = setTimeout(() => {
    timedOut = true;
    controller.abort();
  }, config.timeout);
  const headers: Record<string, string> = { Accept: 'application/json', ...config.headers };
  let body: string | undefined;
  if (config.data !== undefined) {
    body = JSON.stringify(config.data);
    headers['Content-Type'] ??= 'application/json';
  }
  try {
    let res: Response;
    try {
      res = await fetch(resolveRequestUrl(config), { method: config.method, headers, body, signal: controller.signal });
    } catch {
      if (timedOut) throw new HttpError(`timeout of ${config.timeout}ms exceeded`, ERR_TIMEOUT, config);
      throw new HttpError('Network Error', ERR_NETWORK, config);
    }
    let text: string;
    try {
      text = await res.text();
    } catch {
      throw new HttpError(timedOut ? `timeout of ${config.timeout}ms exceeded` : 'Network Error', timedOut ? ERR_TIMEOUT : ERR_NETWORK, config);
    }
    const response: ApiResponse = { status: res.status, headers: res.headers, data: parseBody(text), config };
    if (res.status < 200 || res.status > 299) {
      throw new HttpError(`Request failed with status code ${res.status}`, ERR_BAD_RESPONSE, config, response);
    }
    return response;
  } finally {
    clearTimeout(timer);
  }
}

export function createHttpClient(options: { baseURL: string; timeout: number }): HttpClient {
  const requestHooks: RequestHook[] = [];
  const responseHooks: ResponseHook[] = [];

  async function request<T>(initial: RequestConfig): Promise<ApiResponse<T>> {
    let chain: Promise<ApiResponse> = (async () => {
      let config = { ...initial, headers: { ...initial.headers } };
      for (const hook of requestHooks) config = await hook(config);
      return send(config);
    })();
    for (const hook of responseHooks) chain = chain.then(hook.onFulfilled, hook.onRejected);
    return chain as Promise<ApiResponse<T>>;
  }

  const make = (method: Method, url: string, data: unknown, o: RequestOptions = {}): RequestConfig => ({
    method,
    url,
    baseURL: options.baseURL,
    headers: { ...(o.headers ?? {}) },
    params: o.params,
    data,
    timeout: o.timeout ?? options.timeout,
    ...(o.requireBearer ? { requireBearer: true } : {}),
  });

  return {
    baseURL: options.baseURL,
    timeout: options.timeout,
    addRequestHook: (hook, o) => (o?.first ? requestHooks.unshift(hook) : requestHooks.push(hook), undefined),
    addResponseHook: (hook, o) => (o?.first ? responseHooks.unshift(hook) : responseHooks.push(hook), undefined),
    request,
    get: (url, o) => request(make('GET', url, undefined, o)),
    delete: (url, body, o) => request(make('DELETE', url, body, o)),
    post: (url, body, o) => request(make('POST', url, body, o)),
    put: (url, body, o) => request(make('PUT', url, body, o)),
    patch: (url, body, o) => request(make('PATCH', url, body, o)),
  };
}
