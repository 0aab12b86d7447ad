import type { LaunchSource, LibraryEntry } from '../api/libraryEntry';

export function source(over: Partial<LaunchSource> = {}): LaunchSource {
  return { id: 'src-1', kind: 'STEAM', executablePath: null, workingDir: null, launchArgs: null, isDefault: true, label: null, ...over };
}

export function entry(over: Partial<LibraryEntry> = {}): LibraryEntry {
  return {
    userGameId: 'ug-1',
    gameId: 'g-1',
    title: 'Hollow Pines',
    steamAppId: null,
    epicCatalogId: null,
    gogProductId: null,
    xboxTitleId: null,
    eaProductId: null,
    ubisoftSpaceId: null,
    launchSources: [source()],
    defaultLaunchSourceId: null,
    launchPreferenceRequired: false,
    ...over,
  };
}
