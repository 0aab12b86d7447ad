// A scripted shell for the sign-in tests: records calls and lets a test deliver events.
import { vi } from 'vitest';

type Handler = (payload: unknown) => void;

export function makeFakeShell() {
  const handlers = new Set<Handler>();
  const calls: { cmd: string; args?: Record<string, unknown> }[] = [];
  const answers = new Map<string, (args?: Record<string, unknown>) => unknown>();
  const unlistened = vi.fn();
  return {
    calls,
    handlers,
    unlistened,
    answer(cmd: string, fn: (args?: Record<string, unknown>) => unknown) { answers.set(cmd, fn); },
    emit(payload: unknown) { for (const h of [...handlers]) h(payload); },
    lastLabel(): string { return String([...calls].reverse().find((c) => c.cmd === 'open_oauth_window')?.args?.windowLabel); },
    invoke: async (cmd: string, args?: Record<string, unknown>) => {
      calls.push({ cmd, args });
      const fn = answers.get(cmd);
      return fn ? fn(args) : null;
    },
    listen: async (_event: string, h: Handler) => {
      handlers.add(h);
      return () => { handlers.delete(h); unlistened(); };
    },
  };
}

import { HttpError } from '../api';

/** A rejected service call with an answer of this status and body, or with no answer at all. */
export function httpError(status: number | null, data: unknown = {}): HttpError {
  const config = { method: 'POST', url: '/x' } as unknown as ConstructorParameters<typeof HttpError>[2];
  if (status === null) return new HttpError('Network Error', 'ERR_NETWORK', config);
  return new HttpError(`Request failed with status code ${status}`, 'ERR_BAD_RESPONSE', config, { status, headers: new Headers(), data, config });
}
