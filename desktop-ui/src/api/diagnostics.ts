// The diagnostics hooks of both clients: slow and failed requests are logged, auth paths only as
// "/auth/*" except when slow.
import { api, apiPlain } from './client';
import type { HttpError, RequestConfig } from './http';
import { requestPath } from './requestPaths';
import { createLogger } from '../diagnostics/logger';

const SLOW_REQUEST_MS = 2000;

const log = createLogger('ui.api');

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
