// The session-ready gate: closed at page load, opened once the sign-in state is settled (and on
// every sign-in and sign-out); protected requests wait for it.
let sessionReady = false;
let releaseWaiters: (() => void) | null = null;
let waiter: Promise<void> | null = null;

export function isAuthSessionReady(): boolean {
  return sessionReady;
}

export function markAuthSessionReady(): void {
  sessionReady = true;
  releaseWaiters?.();
  releaseWaiters = null;
}

export function waitForAuthSessionReady(): Promise<void> {
  if (sessionReady) return Promise.resolve();
  waiter ??= new Promise<void>((resolve) => {
    releaseWaiters = resolve;
  });
  return waiter;
}

/** Closes the gate again; only tests start a new "page". */
export function resetAuthSessionGateForTest(): void {
  sessionReady = false;
  releaseWaiters = null;
  waiter = null;
}
