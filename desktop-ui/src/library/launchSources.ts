// Which source starts a game, whether it can start, and the launcher URIs of the stores.
import type { LaunchSource, LibraryEntry } from '../api/libraryEntry';
import '../i18n/texts/launch';
import { translate } from '../i18n/translate';
import { isStoreKind, STORE_ID_MEMBERS } from './types';

export function trimInvokePath(text: string | null | undefined): string | null {
  const t = (text ?? '').trim();
  return t === '' ? null : t;
}

export function getDefaultLaunchSource(entry: LibraryEntry): LaunchSource | null {
  const sources = entry.launchSources ?? [];
  if (entry.launchPreferenceRequired || sources.length === 0) return null;
  if (entry.defaultLaunchSourceId) {
    const chosen = sources.find((s) => s.id === entry.defaultLaunchSourceId);
    if (chosen) return chosen;
  }
  return sources.find((s) => s.isDefault) ?? sources[0];
}

/** Steam and Epic sources: when a game has both, the user picks which one starts it. */
export function isSteamOrEpicSource(source: LaunchSource): boolean {
  return source.kind === 'STEAM' || source.kind === 'EPIC';
}

function isAbsoluteWindowsPath(p: string): boolean {
  return /^[A-Za-z]:[\\/]/.test(p) || p.startsWith('\\\\');
}

export function resolveLocalExecutablePath(source: LaunchSource): string | null {
  const exe = trimInvokePath(source.executablePath);
  if (!exe) return null;
  if (isAbsoluteWindowsPath(exe)) return exe;
  const dir = trimInvokePath(source.workingDir);
  if (!dir) return exe;
  return `${dir.replace(/[\\/]+$/, '')}\\${exe.replace(/^[\\/]+/, '')}`;
}

export function watchExePathFromLaunchSource(source: LaunchSource): string | null {
  if (source.kind === 'LOCAL_FILE') return resolveLocalExecutablePath(source);
  return trimInvokePath(source.executablePath);
}

function hasStoreId(entry: LibraryEntry, kind: string): boolean | null {
  return isStoreKind(kind) ? entry[STORE_ID_MEMBERS[kind]] != null : null;
}

export function canLaunch(entry: LibraryEntry): boolean {
  const source = getDefaultLaunchSource(entry);
  if (entry.launchPreferenceRequired || !source || source.kind === 'QUILLMAR_SEED') return false;
  if (source.kind === 'LOCAL_FILE') return resolveLocalExecutablePath(source) != null;
  return hasStoreId(entry, source.kind) === true;
}

const NOT_LINKED_KEYS: Record<string, string> = {
  STEAM: 'steamNotLinked',
  EPIC: 'epicNotLinked',
  GOG: 'gogNotLinked',
  XBOX: 'xboxNotLinked',
  EA: 'eaNotLinked',
  UBISOFT: 'ubisoftNotLinked',
};

export function launchBlockedKey(entry: LibraryEntry): string | null {
  if (entry.launchPreferenceRequired) return 'chooseLaunchPlatform';
  const source = getDefaultLaunchSource(entry);
  if (!source) return 'noLaunchSource';
  if (source.kind === 'QUILLMAR_SEED') return 'seedNoInstall';
  if (hasStoreId(entry, source.kind) === false) return NOT_LINKED_KEYS[source.kind];
  if (source.kind === 'LOCAL_FILE' && !trimInvokePath(source.executablePath)) return 'missingLocalExe';
  return null;
}

export function getLaunchErrorWithHint(error: unknown, entry: LibraryEntry): string {
  const blocked = launchBlockedKey(entry);
  if (blocked) return translate(`launch.blocked.${blocked}`);
  // The shell's bridge rejects with the shell's own error text, not with an error object.
  const raw =
    typeof error === 'string'
      ? error.trim()
      : typeof error === 'object' && error !== null && typeof (error as { message?: unknown }).message === 'string'
        ? (error as { message: string }).message.trim()
        : '';
  const message = raw || translate('launch.errors.defaultFailed');
  const source = getDefaultLaunchSource(entry);
  if (!source) return translate('launch.errors.noDefaultSource');
  return translate(source.kind === 'LOCAL_FILE' ? 'launch.errors.localFileHint' : 'launch.errors.genericHint', { message });
}

export function epicLauncherUri(entry: LibraryEntry, action: 'launch' | 'install'): string | null {
  if (entry.epicCatalogId == null) return null;
  const pieces = entry.epicCatalogId.split(':');
  const item = (pieces.length > 1 ? pieces[1] : pieces[0]).trim();
  if (!item) return null;
  return `com.epicgames.launcher://apps/${encodeURIComponent(item)}?action=${action}&silent=true`;
}

// Ids go into a URI path segment the shell hands to the OS: everything a segment cannot hold is
// percent-encoded, but ":" and "@" and the sub-delimiters stay as they are (EA ids hold a ":").
function uriPart(id: string | number | null): string | null {
  if (id == null) return null;
  const text = String(id).trim();
  return text === '' ? null : encodeURIComponent(text).replace(/%(24|26|2B|2C|3A|3B|3D|40)/g, (_, hex: string) => String.fromCharCode(parseInt(hex, 16)));
}

export function buildStoreLaunchUri(entry: LibraryEntry, kind: string): string | null {
  switch (kind) {
    case 'STEAM': {
      const id = uriPart(entry.steamAppId);
      return id ? `steam://rungameid/${id}` : null;
    }
    case 'EPIC':
      return epicLauncherUri(entry, 'launch');
    case 'GOG': {
      const id = uriPart(entry.gogProductId);
      return id ? `goggalaxy://openGameView/${id}` : null;
    }
    case 'XBOX': {
      // The title id is part of the scheme name, where percent signs are not allowed.
      const id = entry.xboxTitleId?.trim();
      return id ? `ms-xbl-${id}://` : null;
    }
    case 'EA': {
      const id = uriPart(entry.eaProductId);
      return id ? `origin://launchgame/${id}` : null;
    }
    case 'UBISOFT': {
      const id = uriPart(entry.ubisoftSpaceId);
      return id ? `uplay://launch/${id}` : null;
    }
    default:
      return null;
  }
}

export function steamInstallUri(entry: LibraryEntry): string | null {
  const id = uriPart(entry.steamAppId);
  return id ? `steam://install/${id}` : null;
}

export function isSyncKnownLocallyInstalled(entry: LibraryEntry): boolean {
  const source = getDefaultLaunchSource(entry);
  if (!source || entry.launchPreferenceRequired || source.kind === 'QUILLMAR_SEED') return false;
  if (source.kind === 'LOCAL_FILE') return resolveLocalExecutablePath(source) != null;
  return trimInvokePath(source.executablePath) != null;
}

export function launchInstallStateQueryKeyParts(entry: LibraryEntry): {
  userGameId: string;
  defaultLaunchSourceId: string | null;
  sourcesFingerprint: string;
} {
  return {
    userGameId: entry.userGameId,
    defaultLaunchSourceId: entry.defaultLaunchSourceId ?? null,
    sourcesFingerprint: (entry.launchSources ?? []).map((s) => `${s.id}:${s.executablePath ?? ''}`).join('|'),
  };
}

export const LAUNCH_ACTION_STALE_MS = 60000;
export const INSTALL_STATE_STALE_MS = 3600000;
