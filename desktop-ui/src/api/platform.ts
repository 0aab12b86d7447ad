// The shell bridge and logger this layer is written against. Until the page's own bridge and
// logger modules are available these are small stand-ins with the same names and shapes; the
// rest of the sign-in, API and offline code imports them only from here.
export type LogContext = Record<string, unknown> | undefined;

export interface Logger {
  debug(event: string, context?: LogContext): void;
  info(event: string, context?: LogContext): void;
  warn(event: string, context?: LogContext, code?: string): void;
  error(event: string, context?: LogContext, error?: unknown, code?: string): void;
}

interface ShellIpc {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
}

function ipc(): ShellIpc | undefined {
  if (typeof window === 'undefined') return undefined;
  return (window as unknown as { __QUILLMAR__?: ShellIpc }).__QUILLMAR__;
}

/** True inside the desktop shell; read at every use since the bridge may appear late. */
export function isShellWebview(): boolean {
  const q = ipc();
  return !!q && typeof q.invoke === 'function';
}

/** Calls a shell command; rejects with the shell's error text. */
export function qmInvoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  const q = ipc();
  if (!q) return Promise.reject(new Error(`Not running inside the Quillmar shell (${cmd})`));
  return q.invoke(cmd, args) as Promise<T>;
}

export function createLogger(module: string): Logger {
  const out = (level: string, event: string, context?: LogContext, code?: string) => {
    if (level === 'DEBUG') return;
    console.debug(`[${level}] ${module} ${event}${code ? ` ${code}` : ''}`, context ?? {});
  };
  return {
    debug: (e, c) => out('DEBUG', e, c),
    info: (e, c) => out('INFO', e, c),
    warn: (e, c, code) => out('WARN', e, c, code),
    error: (e, c, _err, code) => out('ERROR', e, c, code),
  };
}

// The texts this layer shows, by their table keys, until the page's text table is available.
const TEXTS: Record<string, string> = {
  'api.loadFailureServer': 'Quillmar servers are temporarily unavailable. Try again in a few minutes.',
  'api.loadFailureNetwork': 'Check your connection and try again.',
  'api.sessionExpired': 'Session expired. Sign out, sign in again.',
  'api.credentialsStoreFailed': 'Could not store credentials securely.',
  'auth.errors.rateLimit': 'Too many attempts. Please wait a moment and try again.',
  'auth.errors.serverUnavailable': 'The server is temporarily unavailable. Please try again shortly.',
  'auth.errors.network': 'Could not reach the server. Check your connection and try again.',
  'auth.errors.emailRegistered': 'This email address is already registered.',
  'auth.errors.incorrectCredentials': 'Incorrect email or password.',
  'auth.errors.invalidDiscordData': 'Invalid sign-in data. Please try Discord again.',
  'auth.reauth.incompleteRefreshWithLength':
    'Your saved sign-in could not be renewed (stored refresh token looks incomplete: {length} characters). Sign in with Discord again.',
  'auth.reauth.incompleteRefresh':
    'Your saved sign-in could not be renewed (missing or incomplete refresh token). Sign in with Discord again.',
  'auth.reauth.sessionEnded': 'Your session ended. Sign in again to continue.',
  'auth.discord.oauth.missingTokens':
    'Sign-in response is missing session tokens. Try Discord again after fully closing Quillmar.',
  'library.offlineUnavailable': 'Library unavailable offline and API request failed.',
};

export function translate(key: string, params?: Record<string, string | number>): string {
  const text = TEXTS[key] ?? key;
  return text.replace(/\{(\w+)\}/g, (m, name: string) => (params && name in params ? String(params[name]) : m));
}

// The launcher warm-up (pre-loading the library, friends and sessions after sign-in) belongs to
// the launcher; until it is available these do nothing.
export function startLauncherWarm(_userId: string): Promise<void> {
  return Promise.resolve();
}

export function resetLauncherWarm(): void {}
