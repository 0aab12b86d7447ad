// Whether the service answered the page's latest request: while it does, the screens show live
// data; while it cannot be reached, they show what the shell saved on this computer.
//
//   watchServiceReach();                  // once, by the page root
//   const reach = useServiceReach();      // 'unknown' | 'online' | 'offline', in a component
import { useSyncExternalStore } from 'react';

import { api, apiPlain } from './client';
import { isHttpError } from './http';

export type ServiceReach = 'unknown' | 'online' | 'offline';

let reach: ServiceReach = 'unknown';
const listeners = new Set<(reach: ServiceReach) => void>();

export function serviceReach(): ServiceReach {
  return reach;
}

/** Calls `listener` on every change; the answer unsubscribes it. */
export function subscribeServiceReach(listener: (reach: ServiceReach) => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

/** The service's reach, rendering again when it changes. */
export function useServiceReach(): ServiceReach {
  return useSyncExternalStore(subscribeServiceReach, serviceReach, serviceReach);
}

function set(next: ServiceReach): void {
  if (next === reach) return;
  reach = next;
  for (const l of [...listeners]) l(next);
}

// No answer at all, or a gateway's answer that the service behind it is down.
const UNREACHABLE_STATUSES = new Set([502, 503, 504]);

/** What one request's outcome says of the service: any answer of its own means it is there. */
export function noteRequestOutcome(error?: unknown): void {
  if (error === undefined) return set('online');
  if (!isHttpError(error)) return;
  const status = error.response?.status;
  set(status === undefined || UNREACHABLE_STATUSES.has(status) ? 'offline' : 'online');
}

let watching = false;

export function watchServiceReach(): void {
  if (watching) return;
  watching = true;
  for (const client of [api, apiPlain]) {
    client.addResponseHook({
      onFulfilled: (res) => {
        noteRequestOutcome();
        return res;
      },
      onRejected: (e) => {
        noteRequestOutcome(e);
        throw e;
      },
    });
  }
}
