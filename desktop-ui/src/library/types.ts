import type { LaunchSourceKind, LibraryEntry } from '../api/libraryEntry';

export interface LaunchedEventDetail {
  userGameId: string;
  gameTitle: string;
  source: string;
  pid: number | null;
  watchExePath: string | null;
}

export const STORE_KINDS = ['STEAM', 'EPIC', 'GOG', 'XBOX', 'EA', 'UBISOFT'] as const satisfies readonly LaunchSourceKind[];
export type StoreKind = (typeof STORE_KINDS)[number];

export function isStoreKind(kind: string): kind is StoreKind {
  return (STORE_KINDS as readonly string[]).includes(kind);
}

/** The member of a library entry that carries each store's id of the game. */
export const STORE_ID_MEMBERS = {
  STEAM: 'steamAppId',
  EPIC: 'epicCatalogId',
  GOG: 'gogProductId',
  XBOX: 'xboxTitleId',
  EA: 'eaProductId',
  UBISOFT: 'ubisoftSpaceId',
} as const satisfies Record<StoreKind, keyof LibraryEntry>;
export type StoreIdMember = (typeof STORE_ID_MEMBERS)[StoreKind];

// Xbox has no shell lookup of the installed executable.
export function launchSourceKindHasNativeStoreResolve(kind: string): boolean {
  return kind === 'STEAM' || kind === 'EPIC' || kind === 'GOG' || kind === 'EA' || kind === 'UBISOFT';
}
