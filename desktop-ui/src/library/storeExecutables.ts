// Finding the installed executable of a store game through the shell's store resolvers, and
// keeping the stored path on the service in step with what is on disk.
import { getDefaultLaunchSource, isSyncKnownLocallyInstalled, resolveLocalExecutablePath, trimInvokePath, watchExePathFromLaunchSource, canLaunch } from './launchSources';
import { api } from '../api';
import { qmInvoke } from '../diagnostics/invoke';
import { isShellWebview } from '../shell/bridge';
import { launchSourceKindHasNativeStoreResolve, type LaunchSource, type LibraryEntry } from './types';

export type NativeLookup = { status: 'ok'; path: string | null } | { status: 'error' };

function nonEmpty(text: string | null | undefined): boolean {
  return text != null && text !== '';
}

export async function invokeNativeStoreExecutable(entry: LibraryEntry, source: LaunchSource): Promise<NativeLookup> {
  let call: Promise<unknown> | null = null;
  switch (source.kind) {
    case 'STEAM':
      if (entry.steamAppId != null) call = qmInvoke('resolve_steam_app_executable', { steamAppId: entry.steamAppId });
      break;
    case 'EPIC':
      if (nonEmpty(entry.epicCatalogId))
        call = qmInvoke('resolve_store_executable', { payload: { kind: 'epic', epic_catalog_id: entry.epicCatalogId } });
      break;
    case 'GOG':
      if (entry.gogProductId != null)
        call = qmInvoke('resolve_store_executable', { payload: { kind: 'gog', gog_product_id: entry.gogProductId } });
      break;
    case 'EA':
      if (nonEmpty(entry.eaProductId))
        call = qmInvoke('resolve_store_executable', { payload: { kind: 'ea', ea_product_id: entry.eaProductId } });
      break;
    case 'UBISOFT':
      if (nonEmpty(entry.ubisoftSpaceId))
        call = qmInvoke('resolve_store_executable', { payload: { kind: 'ubisoft', ubisoft_space_id: entry.ubisoftSpaceId } });
      break;
  }
  if (!call) return { status: 'ok', path: null };
  try {
    const path = await call;
    return { status: 'ok', path: typeof path === 'string' ? path : null };
  } catch {
    return { status: 'error' };
  }
}

export async function resolveNativeStoreExecutablePath(entry: LibraryEntry, source?: LaunchSource | null): Promise<string | null> {
  const s = source ?? getDefaultLaunchSource(entry);
  if (!s || !launchSourceKindHasNativeStoreResolve(s.kind)) return null;
  const r = await invokeNativeStoreExecutable(entry, s);
  return r.status === 'ok' ? trimInvokePath(r.path) : null;
}

// A failed check counts as an existing file: a shell hiccup must not wipe a good path.
async function fileExists(path: string): Promise<boolean> {
  try {
    return (await qmInvoke<boolean>('is_existing_file_path', { path })) !== false;
  } catch {
    return true;
  }
}

export function clearDiscoveredExecutable(sourceId: string): void {
  api
    .patch(`/library/launch-sources/${encodeURIComponent(sourceId)}/executable-path`, { executablePath: '' })
    .catch(() => {});
}

export async function persistDiscoveredExecutable(sourceId: string, path: string, signal?: AbortSignal): Promise<void> {
  if (signal?.aborted) return;
  try {
    await api.patch(`/library/launch-sources/${encodeURIComponent(sourceId)}/executable-path`, { executablePath: path });
  } catch {
    // The path is found again on the next launch.
  }
}

export async function resolveWatchExePathForLaunch(entry: LibraryEntry, source: LaunchSource): Promise<string | null> {
  const stored = watchExePathFromLaunchSource(source);
  const shell = isShellWebview();
  if (shell && launchSourceKindHasNativeStoreResolve(source.kind)) {
    const r = await invokeNativeStoreExecutable(entry, source);
    if (r.status === 'error') return stored;
    const found = trimInvokePath(r.path);
    if (found) return found;
    if (!stored) return null;
    if (await fileExists(stored)) return stored;
    clearDiscoveredExecutable(source.id);
    return null;
  }
  if (stored) return stored;
  if (!shell) return null;
  const r = await invokeNativeStoreExecutable(entry, source);
  return r.status === 'ok' ? trimInvokePath(r.path) : null;
}

export async function isDefaultSourceLocallyInstalled(entry: LibraryEntry): Promise<boolean> {
  const source = getDefaultLaunchSource(entry);
  if (!source || entry.launchPreferenceRequired || source.kind === 'QUILLMAR_SEED') return false;
  if (source.kind === 'LOCAL_FILE') return resolveLocalExecutablePath(source) != null;
  const stored = trimInvokePath(source.executablePath);
  const shell = isShellWebview();
  if (stored) return shell ? fileExists(stored) : true;
  if (!shell) return false;
  if (launchSourceKindHasNativeStoreResolve(source.kind)) {
    const r = await invokeNativeStoreExecutable(entry, source);
    return r.status === 'ok' && trimInvokePath(r.path) != null;
  }
  return false;
}

export async function getStoreInstallAwareLaunchAction(entry: LibraryEntry): Promise<'launch' | 'install'> {
  if (!canLaunch(entry) || entry.launchPreferenceRequired) return 'launch';
  const kind = getDefaultLaunchSource(entry)?.kind;
  if (kind !== 'STEAM' && kind !== 'EPIC') return 'launch';
  return (await isDefaultSourceLocallyInstalled(entry)) ? 'launch' : 'install';
}

export function entryNeedsInstallPathEnrichment(entry: LibraryEntry): boolean {
  if (!isShellWebview() || isSyncKnownLocallyInstalled(entry) || entry.launchPreferenceRequired) return false;
  const source = getDefaultLaunchSource(entry);
  return source != null && launchSourceKindHasNativeStoreResolve(source.kind);
}
