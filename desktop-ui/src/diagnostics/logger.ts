// The UI logger: level filter, flood throttle for warnings and errors, redaction, and one sink
// that hands each kept record to the shell. Logging never throws and never waits.
import { redactValue, shortenPathMembers } from './redact';

export type LogLevel = 'TRACE' | 'DEBUG' | 'INFO' | 'WARN' | 'ERROR' | 'FATAL';

export const LEVEL_RANK: Record<LogLevel, number> = { TRACE: 10, DEBUG: 20, INFO: 30, WARN: 40, ERROR: 50, FATAL: 60 };

export interface DiagLogRecord {
  level: LogLevel;
  module: string;
  event: string;
  errorCode?: string;
  context?: Record<string, unknown>;
  stack?: string;
}

export type LogSink = (record: DiagLogRecord) => unknown;
export type LogContext = Record<string, unknown> | undefined;

const THROTTLE_WINDOW_MS = 60_000;
const THROTTLE_MAX = 5;

interface ThrottleEntry {
  count: number;
  windowStart: number;
}

const discard: LogSink = () => undefined;

const state = {
  sink: discard as LogSink,
  minLevel: 'INFO' as LogLevel,
  throttle: new Map<string, ThrottleEntry>(),
  now: () => Date.now(),
};

export function configureDiagnostics(options: { sink: LogSink; minLevel?: LogLevel }): void {
  state.sink = options.sink;
  if (options.minLevel) state.minLevel = options.minLevel;
}

/** Back to the state of a fresh page (tests; a real page starts fresh on every load). */
export function resetDiagnosticsForTest(now?: () => number): void {
  state.sink = discard;
  state.minLevel = 'INFO';
  state.throttle.clear();
  state.now = now ?? (() => Date.now());
}

/** True when the record may pass; counts it in its key's window. */
export function throttleAllows(module: string, event: string, code: string | undefined): boolean {
  const key = `${module}:${event}:${code ?? ''}`;
  const now = state.now();
  const entry = state.throttle.get(key);
  if (entry && now - entry.windowStart <= THROTTLE_WINDOW_MS) {
    entry.count += 1;
    return entry.count <= THROTTLE_MAX;
  }
  state.throttle.set(key, { count: 1, windowStart: now });
  return true;
}

function stackOf(error: unknown): string | undefined {
  if (typeof error === 'string') return error;
  if (error instanceof Error && typeof error.stack === 'string') return error.stack;
  return undefined;
}

function emit(level: LogLevel, module: string, event: string, context: LogContext, error: unknown, code?: string): void {
  if (LEVEL_RANK[level] < LEVEL_RANK[state.minLevel]) return;
  if ((level === 'WARN' || level === 'ERROR') && !throttleAllows(module, event, code)) return;
  const record: DiagLogRecord = { level, module, event };
  if (code) record.errorCode = code;
  try {
    if (context !== undefined && context !== null) {
      const redacted = redactValue(context);
      if (redacted && typeof redacted === 'object' && !Array.isArray(redacted)) {
        const shortened = shortenPathMembers(redacted as Record<string, unknown>);
        if (Object.keys(shortened).length > 0) record.context = shortened;
      }
    }
    if (level === 'ERROR' || level === 'FATAL') {
      const stack = stackOf(error);
      if (stack !== undefined) record.stack = stack;
    }
    const result = state.sink(record);
    if (result && typeof (result as Promise<unknown>).then === 'function') {
      (result as Promise<unknown>).then(undefined, () => undefined);
    }
  } catch {
    // A record that cannot be sent is lost; the page goes on.
  }
}

export interface Logger {
  trace(event: string, context?: LogContext): void;
  debug(event: string, context?: LogContext): void;
  info(event: string, context?: LogContext): void;
  warn(event: string, context?: LogContext, code?: string): void;
  error(event: string, context?: LogContext, error?: unknown, code?: string): void;
  fatal(event: string, context?: LogContext, error?: unknown, code?: string): void;
}

export function createLogger(module: string): Logger {
  return {
    trace: (event, context) => emit('TRACE', module, event, context, undefined),
    debug: (event, context) => emit('DEBUG', module, event, context, undefined),
    info: (event, context) => emit('INFO', module, event, context, undefined),
    warn: (event, context, code) => emit('WARN', module, event, context, undefined, code),
    error: (event, context, error, code) => emit('ERROR', module, event, context, error, code),
    fatal: (event, context, error, code) => emit('FATAL', module, event, context, error, code),
  };
}
