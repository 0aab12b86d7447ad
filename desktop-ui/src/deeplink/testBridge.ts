// A test double of the shell bridge for the framework's commands and events.
import type { ShellEvent } from './framework';

export interface TestBridge {
  calls: { cmd: string; args?: Record<string, unknown> }[];
  handlers: Map<string, Set<(e: ShellEvent) => void>>;
  /** Answers a command; the default answers null. */
  on: Map<string, (args?: Record<string, unknown>) => unknown>;
  emit(event: string, payload: unknown): void;
  uninstall(): void;
}

export function installTestBridge(): TestBridge {
  const b: TestBridge = {
    calls: [],
    handlers: new Map(),
    on: new Map(),
    emit(event, payload) {
      for (const h of [...(b.handlers.get(event) ?? [])]) h({ event, payload });
    },
    uninstall() {
      delete (window as unknown as Record<string, unknown>).__QUILLMAR__;
    },
  };
  (window as unknown as Record<string, unknown>).__QUILLMAR__ = {
    isShell: true,
    invoke: async (cmd: string, args?: Record<string, unknown>) => {
      b.calls.push({ cmd, args });
      const answer = b.on.get(cmd);
      return answer ? await answer(args) : null;
    },
    listen: (event: string, handler: (e: ShellEvent) => void) => {
      const set = b.handlers.get(event) ?? new Set();
      set.add(handler);
      b.handlers.set(event, set);
      return () => set.delete(handler);
    },
  };
  return b;
}
