// A game of the user's library as the service sends it (and the shell's offline copy keeps it).
export type LaunchSourceKind = 'STEAM' | 'EPIC' | 'GOG' | 'XBOX' | 'EA' | 'UBISOFT' | 'LOCAL_FILE' | 'QUILLMAR_SEED';

export interface LaunchSource {
  id: string;
  kind: LaunchSourceKind | string;
  executablePath: string | null;
  workingDir?: string | null;
  launchArgs?: string | null;
  isDefault: boolean;
  label?: string | null;
}

export interface LibraryEntry {
  userGameId: string;
  gameId: string;
  title: string;
  steamAppId: number | null;
  epicCatalogId: string | null;
  gogProductId: number | null;
  xboxTitleId: string | null;
  eaProductId: string | null;
  ubisoftSpaceId: string | null;
  coverUrl?: string | null;
  headerUrl?: string | null;
  genre?: string | null;
  developers?: string | null;
  publishers?: string | null;
  description?: string | null;
  releaseDate?: string | null;
  storeMaxPlayers?: number | null;
  steamStoreCategories?: { description: string }[] | null;
  playtimeMinutes?: number;
  playtime2WeeksMinutes?: number;
  lastLaunchedAt?: string | null;
  lastPlayedEndedAt?: string | null;
  addedAt?: string | null;
  launchSources: LaunchSource[];
  defaultLaunchSourceId: string | null;
  launchPreferenceRequired: boolean;
}
