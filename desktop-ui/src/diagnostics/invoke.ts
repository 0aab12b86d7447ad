// Shell command calls with their timing logged under "ui.ipc".
import { shellInvoke } from '../shell/bridge';
import { createLogger } from './logger';

const log = createLogger('ui.ipc');

export const IPC_ERROR_CODE = 'QM-UI-IPC-001';

/** A call this long or longer is logged as slow. */
const SLOW_MS = 500;

export function errorMessage(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

export async function withLoggedInvoke<T>(
  call: (cmd: string, args?: Record<string, unknown>) => Promise<T>,
  cmd: string,
  args?: Record<string, unknown>,
): Promise<T> {
  const started = performance.now();
  try {
    const value = await call(cmd, args);
    const durationMs = Math.round(performance.now() - started);
    if (durationMs >= SLOW_MS) log.warn('invoke_slow', { cmd, durationMs }, IPC_ERROR_CODE);
    else log.debug('invoke_ok', { cmd, durationMs });
    return value;
  } catch (e) {
    const durationMs = Math.round(performance.now() - started);
    log.error('invoke_failed', { cmd, durationMs, message: errorMessage(e) }, e, IPC_ERROR_CODE);
    throw e;
  }
}

/** Calls a shell command; resolves with its value or rejects with the shell's error text. */
export function qmInvoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  return withLoggedInvoke<T>((c, a) => shellInvoke<T>(c, a), cmd, args);
}
