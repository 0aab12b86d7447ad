// Finding the installed executable of a store game through the shell's store resolvers, and
// keeping the stored path on the service in step with what is on disk.
import type { LaunchSource, LibraryEntry } from '../api/libraryEntry';
import { getDefaultLaunchSource, isSyncKnownLocallyInstalled, resolveLocalExecutablePath, trimInvokePath, watchExePathFromLaunchSource, canLaunch } from './launchSources';
import { qmInvoke } from '../diagnostics/invoke';
import { isShellWebview } from '../shell/bridge';
import { saveExecutablePath } from './libraryEdits';
import { isStoreKind, launchSourceKindHasNativeStoreResolve, STORE_ID_MEMBERS, type StoreKind } from './types';

export type NativeLookup = { status: 'ok'; path: string | null } | { status: 'error' };

// The shell's resolver payload for each store but Steam, which has a command of its own.
const RESOLVER_PAYLOADS: Partial<Record<StoreKind, { kind: string; idArg: string }>> = {
  EPIC: { kind: 'epic', idArg: 'epic_catalog_id' },
  GOG: { kind: 'gog', idArg: 'gog_product_id' },
  EA: { kind: 'ea', idArg: 'ea_product_id' },
  UBISOFT: { kind: 'ubisoft', idArg: 'ubisoft_space_id' },
};

function nativeLookup(entry: LibraryEntry, kind: string): Promise<unknown> | null {
  if (kind === 'STEAM') {
    return entry.steamAppId != null ? qmInvoke('resolve_steam_app_executable', { steamAppId: entry.steamAppId }) : null;
  }
  if (!isStoreKind(kind)) return null;
  const resolver = RESOLVER_PAYLOADS[kind];
  const id = entry[STORE_ID_MEMBERS[kind]];
  if (!resolver || id == null || id === '') return null;
  return qmInvoke('resolve_store_executable', { payload: { kind: resolver.kind, [resolver.idArg]: id } });
}

export async function invokeNativeStoreExecutable(entry: LibraryEntry, source: LaunchSource): Promise<NativeLookup> {
  const call = nativeLookup(entry, source.kind);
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

function clearDiscoveredExecutable(sourceId: string): void {
  saveExecutablePath(sourceId, '').catch(() => {});
}

export async function persistDiscoveredExecutable(sourceId: string, path: string, signal?: AbortSignal): Promise<void> {
  if (signal?.aborted) return;
  try {
    await saveExecutablePath(sourceId, path);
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
