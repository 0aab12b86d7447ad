// The test double of the shell bridge (`window.__QUILLMAR__`): records every command, answers from
// per-command scripts, keeps the token and offline stores in memory and delivers events to listeners.
import { vi } from 'vitest';

import type { TelemetryRow } from '../offline/shellStore';
import type { ShellEvent } from '../shell/bridge';

export interface ShellCall {
  cmd: string;
  args: Record<string, unknown>;
}

export type ShellAnswer = (args: Record<string, unknown>) => unknown;

/** A row of the offline telemetry queue as the shell stores it: the row the page reads, and whether it went out. */
export interface StoredTelemetryRow extends TelemetryRow {
  synced: boolean;
}

export interface FakeShell {
  calls: ShellCall[];
  /** The commands called, in order. */
  commands(): string[];
  /** The arguments of every call of one command. */
  args(cmd: string): Record<string, unknown>[];
  /** The arguments of the last call of one command. */
  lastArgs(cmd: string): Record<string, unknown> | undefined;
  /** Scripts one command (replacing any earlier script and the built-in answer); may throw or return a promise. */
  answer(cmd: string, fn: ShellAnswer): void;
  /** Scripts one command to answer this value. */
  answerValue(cmd: string, value: unknown): void;
  /** Commands that reject with this text. */
  failing: Map<string, string>;
  tokens: { access: string | null; refresh: string | null };
  /** The offline library rows' `dataJson`. */
  library: string[];
  telemetry: StoredTelemetryRow[];
  /** The user the store is open for: follows every switch the shell accepted. */
  offlineUser: string | null;
  /** The open play session stored per user, with the monotonic time (performance.now()) and the boot of its save. */
  playSessions: Map<string, StoredPlaySession>;
  /** The machine's boot; a new value stands for a restart of the machine (stored sessions can no longer run). */
  boot: number;
  /** Delivers an event to its listeners. */
  emit(event: string, payload: unknown): void;
  /** Listeners of one event, or of all events. */
  listenerCount(event?: string): number;
  /** Called once per listener removed. */
  unlistened: ReturnType<typeof vi.fn<() => void>>;
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (e: ShellEvent) => void): () => void;
  uninstall(): void;
}

export interface StoredPlaySession {
  sessionJson: string;
  savedAt: number;
  boot: number;
}

export interface FakeShellOptions {
  /** Answers every command not scripted by name, before the built-in stores. */
  fallback?: (cmd: string, args: Record<string, unknown>) => unknown;
  /** Commands nobody answers reject, as the shell does with an unknown command; otherwise they answer null. */
  strict?: boolean;
}

type Builtin = (shell: FakeShell, args: Record<string, unknown>) => unknown;

const nonBlank = (t: string | null) => (t?.trim() ? t : null);

// The shell's token store and offline store, enough for the sign-in, API and offline code.
const BUILTIN: Record<string, Builtin> = {
  auth_get_token: (s) => nonBlank(s.tokens.access),
  auth_get_refresh_token: (s) => nonBlank(s.tokens.refresh),
  auth_set_token: (s, a) => {
    const t = String(a.token ?? '').trim();
    if (!t) s.tokens = { access: null, refresh: null };
    else s.tokens.access = t;
    return null;
  },
  auth_set_refresh_token: (s, a) => {
    s.tokens.refresh = String(a.token ?? '').trim() || null;
    return null;
  },
  auth_clear_token: (s) => {
    s.tokens = { access: null, refresh: null };
    return null;
  },
  auth_clear_refresh_token: (s) => {
    s.tokens.refresh = null;
    return null;
  },
  offline_switch_user: () => null,
  offline_set_play_session: (s, a) => {
    if (s.offlineUser === null) throw 'No active offline user';
    if (a.sessionJson === null) s.playSessions.delete(s.offlineUser);
    else s.playSessions.set(s.offlineUser, { sessionJson: String(a.sessionJson), savedAt: performance.now(), boot: s.boot });
    return null;
  },
  offline_get_play_session: (s) => {
    const stored = s.offlineUser === null ? undefined : s.playSessions.get(s.offlineUser);
    if (!stored) return null;
    const sinceSavedMs = stored.boot === s.boot ? Math.floor(performance.now() - stored.savedAt) : null;
    return { sessionJson: stored.sessionJson, sinceSavedMs };
  },
  offline_set_library: (s, a) => {
    const rows = JSON.parse(String(a.entriesJson)) as { dataJson: string }[];
    if (rows.length) s.library = rows.map((r) => r.dataJson);
    return null;
  },
  offline_get_library: (s) => [...s.library],
  offline_enqueue_telemetry: (s, a) => {
    const id = s.telemetry.length + 1;
    s.telemetry.push({ id, eventType: String(a.eventType), payloadJson: String(a.payloadJson), createdAt: Date.now(), synced: false });
    return id;
  },
  offline_get_pending_telemetry: (s, a) =>
    s.telemetry
      .filter((r) => !r.synced)
      .slice(0, Number(a.limit))
      .map(({ id, eventType, payloadJson, createdAt }) => ({ id, eventType, payloadJson, createdAt })),
  offline_mark_telemetry_synced: (s, a) => {
    const ids = new Set(a.ids as number[]);
    for (const r of s.telemetry) if (ids.has(r.id)) r.synced = true;
    return null;
  },
  offline_telemetry_queue_status: (s) => {
    const pending = s.telemetry.filter((r) => !r.synced);
    return { pending: pending.length, oldestPendingAgeMs: pending.length ? Date.now() - pending[0].createdAt : null };
  },
};

/**
 * Puts a fake shell bridge on the window (replacing any earlier one) and returns it. A function
 * given instead of options answers every command not scripted by name.
 */
export function installFakeShell(given: FakeShellOptions | FakeShellOptions['fallback'] = {}): FakeShell {
  const options: FakeShellOptions = typeof given === 'function' ? { fallback: given } : given;
  const answers = new Map<string, ShellAnswer>();
  const handlers = new Map<string, Set<(e: ShellEvent) => void>>();
  const answerOf = async (cmd: string, args: Record<string, unknown>): Promise<unknown> => {
    const scripted = answers.get(cmd);
    if (scripted) return scripted(args);
    if (options.fallback) return options.fallback(cmd, args);
    const builtin = BUILTIN[cmd];
    if (builtin) return builtin(shell, args);
    if (options.strict) throw `Unknown command: ${cmd}`;
    return null;
  };
  const shell: FakeShell = {
    calls: [],
    commands: () => shell.calls.map((c) => c.cmd),
    args: (cmd) => shell.calls.filter((c) => c.cmd === cmd).map((c) => c.args),
    lastArgs: (cmd) => shell.args(cmd).at(-1),
    answer: (cmd, fn) => void answers.set(cmd, fn),
    answerValue: (cmd, value) => void answers.set(cmd, () => value),
    failing: new Map(),
    tokens: { access: null, refresh: null },
    library: [],
    telemetry: [],
    offlineUser: null,
    playSessions: new Map(),
    boot: 1,
    emit(event, payload) {
      for (const h of [...(handlers.get(event) ?? [])]) h({ event, payload });
    },
    listenerCount: (event) =>
      event === undefined ? [...handlers.values()].reduce((n, set) => n + set.size, 0) : (handlers.get(event)?.size ?? 0),
    unlistened: vi.fn<() => void>(),
    async invoke(cmd, args = {}) {
      shell.calls.push({ cmd, args });
      const failure = shell.failing.get(cmd);
      if (failure !== undefined) throw failure;
      const answer = await answerOf(cmd, args);
      if (cmd === 'offline_switch_user') shell.offlineUser = typeof args.userId === 'string' && args.userId ? args.userId : null;
      return answer;
    },
    listen(event, handler) {
      const set = handlers.get(event) ?? new Set();
      set.add(handler);
      handlers.set(event, set);
      return () => {
        if (set.delete(handler)) shell.unlistened();
      };
    },
    uninstall: removeFakeShell,
  };
  window.__QUILLMAR__ = { isShell: true, invoke: (cmd, args) => shell.invoke(cmd, args as Record<string, unknown>), listen: shell.listen };
  return shell;
}

/** Takes the shell bridge away again: the page then runs as in a plain browser. */
export function removeFakeShell(): void {
  delete window.__QUILLMAR__;
}
