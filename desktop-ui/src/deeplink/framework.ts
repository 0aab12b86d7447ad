// The web-view framework's own commands and events (deep link, updater, process), called on the
// bridge directly rather than through the logged shell-command helper.
export interface ShellEvent<T = unknown> {
  event: string;
  payload: T;
}

interface FrameworkBridge {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (e: ShellEvent) => void): () => void;
}

function bridge(): FrameworkBridge {
  const b = (window as unknown as { __QUILLMAR__?: FrameworkBridge }).__QUILLMAR__;
  if (!b || typeof b.invoke !== 'function') throw new Error('Not running inside the Quillmar shell');
  return b;
}

export function frameworkInvoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  try {
    return bridge().invoke(cmd, args) as Promise<T>;
  } catch (e) {
    return Promise.reject(e);
  }
}

/** Listens to a shell event; resolves to the function that stops listening. */
export async function frameworkListen<T>(event: string, handler: (e: ShellEvent<T>) => void): Promise<() => void> {
  const b = bridge();
  if (typeof b.listen !== 'function') throw new Error('The shell bridge cannot deliver events');
  return b.listen(event, handler as (e: ShellEvent) => void);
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
