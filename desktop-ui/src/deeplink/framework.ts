// The web-view framework's own commands and events (deep link, updater, process), called on the
// bridge directly rather than through the logged shell-command helper.
import { isShellWebview, shellInvoke, shellListen, type ShellEvent } from '../shell/bridge';

export type { ShellEvent };

export function frameworkInvoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  return shellInvoke<T>(cmd, args);
}

/** Listens to a shell event; resolves to the function that stops listening. */
export async function frameworkListen<T>(event: string, handler: (e: ShellEvent<T>) => void): Promise<() => void> {
  if (!isShellWebview()) throw new Error('Not running inside the Quillmar shell');
  return shellListen<T>(event, handler);
}

let nextChannel = 1;

/**
 * A stream of messages from one command call: the command gets the channel's argument text and
 * every message it sends arrives in order at `onMessage`.
 */
export async function openChannel<T>(onMessage: (message: T) => void): Promise<{ arg: string; close: () => void }> {
  const id = `${Date.now()}${nextChannel++}`;
  const close = await frameworkListen<T>(`__channel__:${id}`, (e) => onMessage(e.payload));
  return { arg: `__CHANNEL__:${id}`, close };
}
