// Starting a library entry: one launch per game at a time, through the shell's launch command,
// announced with a window event that the play-session tracker listens for. A launch the user
// declined in the shell's own question ends quietly: logged, nothing shown.
//
// Module state: `launchSlots`, the launch running for each game, taken and given back only by
// withLaunchSlot and cleared by abortLaunchForGame, both below.
import {
  buildStoreLaunchUri,
  epicLauncherUri,
  getDefaultLaunchSource,
  steamInstallUri,
  trimInvokePath,
  watchExePathFromLaunchSource,
} from '../library/launchSources';
import { persistDiscoveredExecutable, resolveWatchExePathForLaunch } from '../library/storeExecutables';
import { api } from '../api';
import type { LaunchSource, LibraryEntry } from '../api/libraryEntry';
import { isCancelledByUser, qmInvoke } from '../diagnostics/invoke';
import { createLogger } from '../diagnostics/logger';
import '../i18n/texts/launch';
import { translate } from '../i18n/translate';
import { isShellWebview } from '../shell/bridge';
import { UNKEYED_TEXTS } from '../library/texts';
import { isStoreKind, type LaunchedEventDetail } from '../library/types';

export const QUILLMAR_LAUNCHED = 'quillmar:launched';

const log = createLogger('ui.launch');

export interface LaunchOptions {
  onLaunchRecorded?: (userGameId: string) => void;
  onLaunchCompleted?: (info: { userGameId: string }) => void;
}

export class LaunchInProgressError extends Error {
  readonly userGameId: string;
  constructor(userGameId: string) {
    super(translate('launch.errors.alreadyLaunching'));
    this.name = 'LaunchInProgressError';
    this.userGameId = userGameId;
  }
}

const launchSlots = new Map<string, AbortController>();

export async function withLaunchSlot<T>(userGameId: string, run: (signal: AbortSignal) => Promise<T>): Promise<T> {
  if (launchSlots.has(userGameId)) throw new LaunchInProgressError(userGameId);
  const controller = new AbortController();
  launchSlots.set(userGameId, controller);
  try {
    return await run(controller.signal);
  } finally {
    // An abort followed by a new launch may have put another controller in the slot.
    if (launchSlots.get(userGameId) === controller) launchSlots.delete(userGameId);
  }
}

export function abortLaunchForGame(userGameId: string): void {
  const controller = launchSlots.get(userGameId);
  if (!controller) return;
  controller.abort();
  launchSlots.delete(userGameId);
}

export function dispatchQuillmarLaunched(detail: LaunchedEventDetail): void {
  window.dispatchEvent(new CustomEvent<LaunchedEventDetail>(QUILLMAR_LAUNCHED, { detail }));
}

async function recordLaunch(userGameId: string, options: LaunchOptions, signal: AbortSignal): Promise<void> {
  if (signal.aborted) return;
  options.onLaunchRecorded?.(userGameId);
  try {
    await api.post(`/games/${encodeURIComponent(userGameId)}/record-launch`);
  } catch {
    // Recording is bookkeeping; the game has started either way.
  }
}

function announce(entry: LibraryEntry, options: LaunchOptions, source: string, pid: number | null, watchExePath: string | null) {
  dispatchQuillmarLaunched({ userGameId: entry.userGameId, gameTitle: entry.title, source, pid, watchExePath });
  options.onLaunchCompleted?.({ userGameId: entry.userGameId });
}

function pidOf(result: unknown): number | null {
  const pid = (result as { pid?: unknown } | null)?.pid;
  return typeof pid === 'number' ? pid : null;
}

async function launchLocalFile(entry: LibraryEntry, source: LaunchSource, options: LaunchOptions, signal: AbortSignal) {
  const exe = trimInvokePath(source.executablePath);
  if (!exe) throw new Error(translate('launch.errors.noExecutablePath'));
  if (!isShellWebview()) throw new Error(translate('launch.errors.requiresDesktop'));
  const result = await qmInvoke('launch_game', {
    payload: {
      kind: 'local',
      executable_path: exe,
      working_dir: trimInvokePath(source.workingDir),
      launch_args: trimInvokePath(source.launchArgs),
    },
  });
  if (signal.aborted) return;
  await recordLaunch(entry.userGameId, options, signal);
  if (signal.aborted) return;
  announce(entry, options, 'LOCAL', pidOf(result), watchExePathFromLaunchSource(source));
}

async function launchStoreSource(entry: LibraryEntry, source: LaunchSource, options: LaunchOptions, signal: AbortSignal) {
  const kind = source.kind;
  const hadPath = watchExePathFromLaunchSource(source) != null;
  // No fallback to the stored path here: the resolver already keeps it when it is still valid,
  // and a stale one must not be watched or stop the install URI from opening.
  const watch = await resolveWatchExePathForLaunch(entry, source);
  if (!hadPath && watch) void persistDiscoveredExecutable(source.id, watch, signal);
  const needsInstall = (kind === 'STEAM' || kind === 'EPIC') && !watch;
  let uri: string | null;
  if (needsInstall && kind === 'STEAM' && entry.steamAppId != null) uri = steamInstallUri(entry);
  else if (needsInstall && kind === 'EPIC') uri = epicLauncherUri(entry, 'install');
  else uri = buildStoreLaunchUri(entry, kind);
  if (!uri) throw new Error(UNKEYED_TEXTS.missingIdentifier.replace('{store}', kind));
  const shell = isShellWebview();

  if (needsInstall) {
    if (!shell) {
      options.onLaunchCompleted?.({ userGameId: entry.userGameId });
      window.location.assign(uri);
      return;
    }
    await qmInvoke('launch_game', { payload: { kind: 'uri', uri } });
    if (signal.aborted) return;
    await recordLaunch(entry.userGameId, options, signal);
    if (signal.aborted) return;
    announce(entry, options, kind, null, null);
    return;
  }

  if (shell) {
    const payload =
      kind === 'STEAM' && entry.steamAppId != null
        ? { kind: 'steam', steam_app_id: entry.steamAppId }
        : { kind: 'uri', uri };
    const result = await qmInvoke('launch_game', { payload });
    if (signal.aborted) return;
    await recordLaunch(entry.userGameId, options, signal);
    if (signal.aborted) return;
    announce(entry, options, kind, pidOf(result), watch);
    return;
  }

  if (signal.aborted) return;
  await recordLaunch(entry.userGameId, options, signal);
  if (signal.aborted) return;
  announce(entry, options, kind, null, watch);
  window.location.assign(uri);
}

export async function launchLibraryEntry(entry: LibraryEntry, options: LaunchOptions = {}): Promise<void> {
  const started = performance.now();
  const source = getDefaultLaunchSource(entry);
  log.info('launch_started', { userGameId: entry.userGameId, kind: source?.kind });
  if (!source) {
    log.error('launch_no_source', { userGameId: entry.userGameId }, undefined, 'QM-UI-LAUNCH-001');
    throw new Error(translate('launch.errors.noLaunchSource'));
  }
  if (source.kind === 'QUILLMAR_SEED') throw new Error(translate('launch.errors.catalogOnly'));
  if (launchSlots.has(entry.userGameId)) {
    log.warn('launch_in_progress', { userGameId: entry.userGameId }, 'QM-UI-LAUNCH-002');
  }
  await withLaunchSlot(entry.userGameId, async (signal) => {
    if (signal.aborted) return;
    try {
      if (isStoreKind(source.kind)) await launchStoreSource(entry, source, options, signal);
      else if (source.kind === 'LOCAL_FILE') await launchLocalFile(entry, source, options, signal);
      else return;
      log.info('launch_completed', { userGameId: entry.userGameId, durationMs: Math.round(performance.now() - started) });
    } catch (error) {
      // The user answered "no" in the shell's question: nothing to tell them.
      if (isCancelledByUser(error)) {
        log.info('launch_cancelled', { userGameId: entry.userGameId, durationMs: Math.round(performance.now() - started) });
        return;
      }
      log.error(
        'launch_failed',
        { userGameId: entry.userGameId, durationMs: Math.round(performance.now() - started) },
        error,
        'QM-UI-LAUNCH-001',
      );
      throw error;
    }
  });
}
