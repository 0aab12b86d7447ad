// Keeps the session fresh: at mount, every 4 minutes, and whenever the window comes back.
import { useEffect } from 'react';

export const SESSION_REFRESH_INTERVAL_MS = 240_000;

type Check = () => Promise<unknown> | void;
let check: Check = () => undefined;

/** The sign-in layer installs its token check here. */
export function setSessionCheck(fn: Check): void {
  check = fn;
}

function run(): void {
  try {
    Promise.resolve(check()).catch(() => undefined);
  } catch {
    /* a failing check is the sign-in layer's to report */
  }
}

export function SessionRefresher() {
  useEffect(() => {
    run();
    const timer = window.setInterval(run, SESSION_REFRESH_INTERVAL_MS);
    const onVisible = () => {
      if (document.visibilityState === 'visible') run();
    };
    document.addEventListener('visibilitychange', onVisible);
    window.addEventListener('focus', run);
    return () => {
      window.clearInterval(timer);
      document.removeEventListener('visibilitychange', onVisible);
      window.removeEventListener('focus', run);
    };
  }, []);
  return null;
}
