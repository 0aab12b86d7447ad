// A library entry as the service's GET /games answers it, with one launch source, for the suites'
// fake services.
//
//   libraryEntry('7', 'Star Drifter', { kind: 'LOCAL_FILE', executablePath: 'C:\\g.exe' })
//   // userGameId ug-7, gameId g-7, its source ls-7 the default

/** `source`: the launch source's members beyond its id (kind, executablePath, ...); `extra`: the entry's. */
export function libraryEntry(tag, title, source, extra = {}) {
  return {
    userGameId: `ug-${tag}`,
    gameId: `g-${tag}`,
    title,
    steamAppId: null,
    coverUrl: null,
    headerUrl: null,
    playtimeMinutes: 0,
    lastLaunchedAt: null,
    lastPlayedEndedAt: null,
    defaultLaunchSourceId: `ls-${tag}`,
    launchPreferenceRequired: false,
    launchSources: [{ id: `ls-${tag}`, workingDir: null, launchArgs: null, isDefault: true, label: null, executablePath: null, ...source }],
    ...extra,
  };
}
