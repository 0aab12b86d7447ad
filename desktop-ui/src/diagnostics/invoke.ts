// Shell command calls with their timing logged under "ui.ipc".
import { shellInvoke } from '../shell/bridge';
import { createLogger } from './logger';

const log = createLogger('ui.ipc');

export const IPC_ERROR_CODE = 'QM-UI-IPC-001';

/** A call this long or longer is logged as slow. */
const SLOW_MS = 500;

/** The shell rejects with its error text, or with {kind: 'cancelled', message} for a step the user called off. */
export interface CancelledByUser {
  kind: 'cancelled';
  message: string;
}

/** True for a call the user called off in a question of the shell (a launch answered "no"): no failure. */
export function isCancelledByUser(e: unknown): e is CancelledByUser {
  return typeof e === 'object' && e !== null && (e as { kind?: unknown }).kind === 'cancelled';
}

export function errorMessage(e: unknown): string {
  if (e instanceof Error) return e.message;
  if (isCancelledByUser(e)) return String(e.message);
  return String(e);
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
    if (isCancelledByUser(e)) log.info('invoke_cancelled', { cmd, durationMs, message: errorMessage(e) });
    else log.error('invoke_failed', { cmd, durationMs, message: errorMessage(e) }, e, IPC_ERROR_CODE);
    throw e;
  }
}

/** Calls a shell command; resolves with its value or rejects with the shell's error text. */
export function qmInvoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  return withLoggedInvoke<T>((c, a) => shellInvoke<T>(c, a), cmd, args);
}
