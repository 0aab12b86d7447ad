// The shell bridge, logger, text table and launcher warm-up this layer is written against, in one
// place so the sign-in, API and offline code (and their tests) reach them the same way.
export { qmInvoke } from '../diagnostics/invoke';
export { createLogger, type Logger, type LogContext } from '../diagnostics/logger';
export { isShellWebview } from '../shell/bridge';
export { translate } from '../i18n/translate';

// The warm-up is loaded on first use: the sign-in pages start it after a sign-in but carry none
// of the launcher's code up front. A reset waits for a start still loading, so it comes after it.
type Warm = typeof import('../launcher/warm');
let warm: Promise<Warm> | null = null;
const loadWarm = () => (warm ??= import('../launcher/warm'));

export function startLauncherWarm(userId: string): Promise<void> {
  return loadWarm().then((m) => m.startLauncherWarm(userId));
}

export function resetLauncherWarm(): void {
  if (warm) void warm.then((m) => m.resetLauncherWarm());
}
