export type { LaunchSource, LaunchSourceKind, LibraryEntry } from '../api/libraryEntry';

export interface LaunchedEventDetail {
  userGameId: string;
  gameTitle: string;
  source: string;
  pid: number | null;
  watchExePath: string | null;
}

export const STORE_KINDS = ['STEAM', 'EPIC', 'GOG', 'XBOX', 'EA', 'UBISOFT'] as const;

export function isStoreKind(kind: string): boolean {
  return (STORE_KINDS as readonly string[]).includes(kind);
}

// Xbox has no shell lookup of the installed executable.
export function launchSourceKindHasNativeStoreResolve(kind: string): boolean {
  return kind === 'STEAM' || kind === 'EPIC' || kind === 'GOG' || kind === 'EA' || kind === 'UBISOFT';
}
