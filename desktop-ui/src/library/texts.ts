// The library's user-facing texts, by text-table key.
export const libraryTexts: Record<string, string> = {
  'launch.blocked.chooseLaunchPlatform': 'Choose a launch platform in the game details.',
  'launch.blocked.noLaunchSource': 'No launch option set. Open game details and add one.',
  'launch.blocked.seedNoInstall': 'No install on this PC. Add a path in game details.',
  'launch.blocked.steamNotLinked':
    'This game cannot launch from Steam yet. Sync your library in Settings → Stores, or choose another launch option.',
  'launch.blocked.epicNotLinked':
    'This game cannot launch from Epic yet. Sync your library in Settings → Stores, or choose another launch option.',
  'launch.blocked.gogNotLinked': 'This GOG game is not linked yet. Sync your library or pick another launch option.',
  'launch.blocked.xboxNotLinked': 'This Xbox game is not linked yet. Sync your library or pick another launch option.',
  'launch.blocked.eaNotLinked': 'This EA game is not linked yet. Sync your library or pick another launch option.',
  'launch.blocked.ubisoftNotLinked':
    'This Ubisoft game is not linked yet. Sync your library or pick another launch option.',
  'launch.blocked.missingLocalExe': 'Add the path to the .exe file in game details.',
  'launch.errors.defaultFailed': 'Could not launch the game.',
  'launch.errors.noLaunchSource': 'No launch source configured.',
  'launch.errors.catalogOnly': 'This entry is catalog-only. There is no install to launch.',
  'launch.errors.noExecutablePath': 'No executable path configured.',
  'launch.errors.requiresDesktop': 'Launching local games requires the Quillmar desktop app.',
  'launch.errors.alreadyLaunching': 'This game is already launching.',
  'launch.errors.missingIdentifier': 'Missing game identifier for {store}.',
  'launch.hints.localFile': '{message} Check the .exe path and working directory in game details.',
  'launch.hints.store': '{message} Check the default launch source in game details.',
  'launch.hints.noDefault': 'No default launch source. Set it in game details first.',
  'platforms.syncFailed': 'Sync failed.',
};
