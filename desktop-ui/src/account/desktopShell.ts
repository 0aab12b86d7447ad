// The account page's calls into the desktop shell: the start-with-Windows setting, the support
// package and the log folder. Each logs its own failures; the page only shows the outcome.
import { IPC_ERROR_CODE, errorMessage, qmInvoke } from '../diagnostics/invoke';
import { createLogger } from '../diagnostics/logger';
import { isShellWebview } from '../shell/bridge';

const startupLog = createLogger('ui.startup');
const diagnosticsLog = createLogger('ui.diagnostics');

export interface StartupPreferences {
  launchOnStartup: boolean;
  startMinimized: boolean;
}

export const DEFAULT_STARTUP_PREFERENCES: StartupPreferences = { launchOnStartup: false, startMinimized: true };

export interface LogFile {
  name: string;
  sizeBytes: number;
}

export interface LogsStatus {
  logDir: string;
  correlationId: string | null;
  files: LogFile[];
}

function toStartupPreferences(value: unknown): StartupPreferences {
  const v = (value && typeof value === 'object' ? value : {}) as Record<string, unknown>;
  return {
    launchOnStartup: v.launchOnStartup === true,
    startMinimized: typeof v.startMinimized === 'boolean' ? v.startMinimized : DEFAULT_STARTUP_PREFERENCES.startMinimized,
  };
}

/** The stored setting inside the shell; the defaults outside it or when the shell fails (logged). */
export async function loadStartupPreferences(): Promise<StartupPreferences> {
  if (!isShellWebview()) return { ...DEFAULT_STARTUP_PREFERENCES };
  try {
    return toStartupPreferences(await qmInvoke('get_startup_preferences'));
  } catch (e) {
    startupLog.warn('get_startup_preferences_failed', { message: errorMessage(e) }, IPC_ERROR_CODE);
    return { ...DEFAULT_STARTUP_PREFERENCES };
  }
}

/**
 * Saves the checkbox: starting with Windows always starts in the tray, so both members follow it.
 * Answers the stored record; outside the shell nothing is stored and the request is the answer.
 * A failure is logged and passed on.
 */
export async function saveStartupPreferences(launchOnStartup: boolean): Promise<StartupPreferences> {
  const preferences: StartupPreferences = { launchOnStartup, startMinimized: launchOnStartup };
  if (!isShellWebview()) return preferences;
  try {
    return toStartupPreferences(await qmInvoke('set_startup_preferences', { preferences }));
  } catch (e) {
    startupLog.error('set_startup_preferences_failed', { message: errorMessage(e) }, e, IPC_ERROR_CODE);
    throw e;
  }
}

function toLogsStatus(value: unknown): LogsStatus {
  const v = (value && typeof value === 'object' ? value : {}) as Record<string, unknown>;
  const files = Array.isArray(v.files) ? v.files : [];
  return {
    logDir: typeof v.logDir === 'string' ? v.logDir : '',
    correlationId: typeof v.correlationId === 'string' && v.correlationId.trim() ? v.correlationId : null,
    files: files
      .filter((f): f is Record<string, unknown> => !!f && typeof f === 'object' && typeof (f as { name?: unknown }).name === 'string')
      .map((f) => ({ name: String(f.name), sizeBytes: typeof f.sizeBytes === 'number' && f.sizeBytes >= 0 ? f.sizeBytes : 0 })),
  };
}

/** The log folder, the run's support reference and the log files; null outside the shell or on failure. */
export async function readLogsStatus(): Promise<LogsStatus | null> {
  if (!isShellWebview()) return null;
  try {
    return toLogsStatus(await qmInvoke('diag_logs_status'));
  } catch {
    // The failed call is logged by the bridge; the box just stays as it was.
    return null;
  }
}

/** Writes the support package into the log folder; answers its path. A failure is logged and passed on. */
export async function exportSupportPackage(): Promise<string> {
  try {
    const path = await qmInvoke<unknown>('export_diagnostics_zip', { destination: null });
    if (typeof path !== 'string' || path.trim() === '') throw new Error('The shell answered no path for the support package.');
    diagnosticsLog.info('export_completed', { pathLength: path.length });
    return path;
  } catch (e) {
    diagnosticsLog.error('export_failed', { message: errorMessage(e) }, e, IPC_ERROR_CODE);
    throw e;
  }
}

export async function openLogsFolder(): Promise<void> {
  await qmInvoke('diag_open_logs_folder');
}
