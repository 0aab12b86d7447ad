// The shell bridge, logger, texts and launcher warm-up this layer is written against, from the
// page's own modules; the sign-in, API and offline code imports them only from here.
export { isShellWebview } from '../shell/bridge';
export { qmInvoke } from '../diagnostics/invoke';
export { createLogger, type Logger, type LogContext } from '../diagnostics/logger';
export { translate } from '../i18n/translate';
export { resetLauncherWarm, startLauncherWarm } from '../launcher/warm';
