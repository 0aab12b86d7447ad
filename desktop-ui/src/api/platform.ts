// The shell bridge, logger, text table and launcher warm-up this layer is written against, in one
// place so the sign-in, API and offline code (and their tests) reach them the same way.
export { qmInvoke } from '../diagnostics/invoke';
export { createLogger, type Logger, type LogContext } from '../diagnostics/logger';
export { isShellWebview } from '../shell/bridge';
export { translate } from '../i18n/translate';
export { startLauncherWarm, resetLauncherWarm } from '../launcher/warm';
