// The one way into the shell: the IPC object that the shell injects into its main window.
// Everything that needs the desktop shell checks isShellWebview() first; in a browser the
// object is missing and calls fail at once.

export interface ShellEvent<T = unknown> {
  event: string;
  payload: T;
}

export interface ShellIpc {
  readonly isShell: boolean;
  invoke(cmd: string, args?: unknown): Promise<unknown>;
  listen(event: string, handler: (e: ShellEvent) => void): () => void;
}

declare global {
  interface Window {
    __QUILLMAR__?: ShellIpc;
  }
}

function ipc(): ShellIpc | undefined {
  return typeof window === 'undefined' ? undefined : window.__QUILLMAR__;
}

/** The IPC object of the page's shell, if any: what is kept of a shell's answers belongs to it. */
export function shellIpc(): ShellIpc | undefined {
  return ipc();
}

/** True inside the shell. Read at every use: the object may appear after a module loads. */
export function isShellWebview(): boolean {
  const q = ipc();
  return !!q && typeof q.invoke === 'function';
}

/** The framework's IPC call, unlogged. Rejects with what the shell rejected with. */
export function shellInvoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  const q = ipc();
  if (!q) return Promise.reject(new Error(`Not running inside the Quillmar shell (${cmd})`));
  try {
    return q.invoke(cmd, args ?? {}) as Promise<T>;
  } catch (e) {
    return Promise.reject(e);
  }
}

/** Subscribes to a shell event; returns the unsubscribe function (a no-op in a browser). */
export function shellListen<T = unknown>(event: string, handler: (e: ShellEvent<T>) => void): () => void {
  const q = ipc();
  if (!q) return () => {};
  return q.listen(event, handler as (e: ShellEvent) => void);
}
