// Quitting from the window, where no tray icon offers "Quit Quillmar": the shell asks the page
// ("quit-requested") when the window is closed, the page finishes what must not be cut off (a
// running game's play session, handed in from above) and then ends the program through the
// framework's process plugin. A step that hangs holds the quit for 5 s at most.
import { frameworkInvoke } from '../deeplink/framework';
import { shellListen } from '../shell/bridge';

export const QUIT_REQUESTED_EVENT = 'quit-requested';
const QUIT_STEPS_LIMIT_MS = 5000;

const steps = new Set<() => Promise<void>>();
let quitting = false;

/** Runs `step` before the program ends from the window; returns the function that takes it out again. */
export function registerQuitStep(step: () => Promise<void>): () => void {
  steps.add(step);
  return () => void steps.delete(step);
}

/** Runs the quit steps (each to its end, at most 5 s in all), then ends the program with code 0. */
export async function quitApp(): Promise<void> {
  if (quitting) return;
  quitting = true;
  try {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const limit = new Promise<void>((resolve) => (timer = setTimeout(resolve, QUIT_STEPS_LIMIT_MS)));
    await Promise.race([Promise.allSettled([...steps].map((s) => Promise.resolve().then(s))), limit]);
    clearTimeout(timer);
    await frameworkInvoke('plugin:process|exit', { code: 0 });
  } finally {
    // Still here: the exit failed, and the next close may try again.
    quitting = false;
  }
}

/** Quits whenever the shell asks; returns the function that stops listening. */
export function listenForQuitRequests(): () => void {
  return shellListen(QUIT_REQUESTED_EVENT, () => void quitApp().catch(() => {}));
}
