// Checking the release feed and installing an update through the framework's updater.
import { WEB_SITE_URL } from '../config/buildSettings';
import { createLogger } from '../diagnostics/logger';
import { frameworkInvoke, openChannel } from '../deeplink/framework';
import '../i18n/texts/updater';
import { translate } from '../i18n/translate';

const log = createLogger('ui.updater');

export const CHECK_TIMEOUT_MS = 25_000;
export const INSTALL_TIMEOUT_MS = 600_000;
export const UPDATER_ERROR_CODE = 'QM-UI-UPDATER-001';
export const NO_UPDATE_MESSAGE = 'No update available.';

export interface KnownUpdate {
  version: string;
  body: string | null;
  date: string | null;
}

interface CheckResult {
  rid: number;
  version: string;
  date?: string | null;
  body?: string | null;
}

type DownloadEvent =
  | { event: 'Started'; data?: { contentLength?: number | null } }
  | { event: 'Progress'; data?: { chunkLength?: number } }
  | { event: 'Finished'; data?: unknown };

async function check(): Promise<CheckResult | null> {
  const u = await frameworkInvoke<CheckResult | null>('plugin:updater|check', { timeout: CHECK_TIMEOUT_MS });
  return u ?? null;
}

export async function checkForAppUpdate(): Promise<KnownUpdate | null> {
  let u: CheckResult | null;
  try {
    u = await check();
  } catch (e) {
    log.warn('update_check_failed', {}, UPDATER_ERROR_CODE);
    throw e;
  }
  if (!u) return null;
  log.debug('update_check_available', { version: u.version });
  return { version: u.version, body: u.body ?? null, date: u.date ?? null };
}

/** Turns the updater's download events into whole per cent, or null while the length is unknown. */
export function progressTracker(report: (percent: number | null) => void): (e: DownloadEvent) => void {
  let total: number | null = null;
  let received = 0;
  return (e) => {
    switch (e.event) {
      case 'Started': {
        const len = e.data?.contentLength;
        total = typeof len === 'number' && Number.isFinite(len) && len > 0 ? len : null;
        report(total === null ? null : 0);
        break;
      }
      case 'Progress': {
        const chunk = e.data?.chunkLength;
        if (typeof chunk === 'number' && Number.isFinite(chunk)) received += chunk;
        if (total !== null) report(Math.min(100, Math.round((received * 100) / total)));
        break;
      }
      case 'Finished':
        report(100);
        break;
    }
  };
}

export async function installAppUpdate(onProgress: (percent: number | null) => void): Promise<void> {
  const u = await check();
  if (!u) throw new Error(NO_UPDATE_MESSAGE);
  log.info('update_download_started', { version: u.version });
  try {
    const channel = await openChannel<DownloadEvent>(progressTracker(onProgress));
    try {
      await frameworkInvoke('plugin:updater|download_and_install', {
        onEvent: channel.arg,
        rid: u.rid,
        timeout: INSTALL_TIMEOUT_MS,
      });
    } finally {
      channel.close();
    }
    log.info('update_install_completed', { version: u.version });
    await frameworkInvoke('plugin:process|restart');
  } catch (e) {
    log.error('update_download_install_failed', {}, e, UPDATER_ERROR_CODE);
    throw e;
  }
}

// The web site named in the fall-back texts, where the installer can be fetched by hand.
function webSiteHost(): string {
  try {
    return new URL(WEB_SITE_URL).hostname || 'quillmar.app';
  } catch {
    return 'quillmar.app';
  }
}

export type UpdaterErrorKind = 'network' | 'signature' | 'timeout' | 'noUpdate' | 'unavailable' | 'generic';

export function updaterErrorText(kind: UpdaterErrorKind): string {
  return translate(`updater.errors.${kind}`, { host: webSiteHost() });
}

function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  if (error && typeof error === 'object' && typeof (error as { message?: unknown }).message === 'string') {
    return (error as { message: string }).message;
  }
  return String(error);
}

export function updaterErrorMessage(error: unknown): string {
  const text = errorText(error);
  const m = text.toLowerCase();
  const has = (...words: string[]) => words.some((w) => m.includes(w));
  // The shell's texts for a build that has no (usable) key to check updates with.
  if (has('updater public key')) return updaterErrorText('unavailable');
  if (has('latest.json', 'desktop-updater', '404', 'not found', 'failed to fetch', 'network')) return updaterErrorText('network');
  if (has('signature', 'verify')) return updaterErrorText('signature');
  if (has('timeout', 'timed out')) return updaterErrorText('timeout');
  if (text === NO_UPDATE_MESSAGE) return updaterErrorText('noUpdate');
  return updaterErrorText('generic');
}

/** The version as shown: without a leading "v" and trimmed. */
export function displayVersion(version: string): string {
  return version.trim().replace(/^[vV]/, '').trim();
}
