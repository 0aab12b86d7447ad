// Whether the shell shows a tray icon now, which decides what closing the window does (hide to
// the tray, or quit) and so what the page may promise about it. The shell tells it through its
// app event "tray-shown": the value at once, then every change (a panel that goes or comes back).
import { useSyncExternalStore } from 'react';

import { frameworkInvoke, openChannel } from '../deeplink/framework';
import { isShellWebview } from '../shell/bridge';

const TRAY_SHOWN_EVENT = 'tray-shown';

let shown: boolean | null = null;
let listening = false;
const subscribers = new Set<() => void>();

function set(value: boolean | null) {
  if (value === shown) return;
  shown = value;
  for (const s of [...subscribers]) s();
}

// One listener per page, kept for the page's life.
async function listen(): Promise<void> {
  const channel = await openChannel<{ shown?: unknown }>((m) => set(m?.shown === true));
  try {
    await frameworkInvoke('plugin:app|register_listener', { event: TRAY_SHOWN_EVENT, handler: channel.arg });
  } catch {
    // A shell that cannot tell leaves the page as if the tray were there, as it was built to be.
    channel.close();
  }
}

function subscribe(onChange: () => void): () => void {
  subscribers.add(onChange);
  if (!listening && isShellWebview()) {
    listening = true;
    void listen().catch(() => {});
  }
  return () => void subscribers.delete(onChange);
}

/** True or false once the shell has said whether a tray icon is shown; null before, and in a browser. */
export function useTrayIconShown(): boolean | null {
  return useSyncExternalStore(subscribe, () => shown, () => null);
}

/** Forgets the state and the listener, so the next test's page starts from nothing. */
export function resetTrayIconForTest(): void {
  shown = null;
  listening = false;
  subscribers.clear();
}
