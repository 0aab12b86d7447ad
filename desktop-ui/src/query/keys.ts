// Query keys shared by every screen: one table so that invalidations match what was cached.
export const qk = {
  games: {
    root: ['games'] as const,
    libraryRoot: ['games', 'library'] as const,
    library: (search: string, sortField: string, sortDir: string, installedOnly: boolean) =>
      ['games', 'library', search, sortField, sortDir, installedOnly] as const,
    shared: (id: string) => ['games', 'shared', id] as const,
    offlineSeed: ['games', 'offline-seed'] as const,
  },
  friends: {
    root: ['friends'] as const,
    participantPicker: ['friends', 'participant-picker'] as const,
    paginated: (offset: number, search: string) => ['friends', offset, search] as const,
    socialPreview: (limit: number) => ['friends', 'social-preview', limit] as const,
  },
  sessions: {
    root: ['sessions'] as const,
    timeline: (userId: string, search: string) => ['sessions', userId, 'timeline', search] as const,
    socialPreview: (userId: string, limit: number) => ['sessions', userId, 'social-preview', limit] as const,
  },
  telemetry: {
    root: ['telemetry'] as const,
    weeklyActivityFriend: (userId: string, friendId: string) =>
      ['telemetry', 'weekly-activity', 'friends', userId, friendId, 'all-games'] as const,
    weeklyActivityNewSession: (hostUserId: string, participantUserIds: readonly string[]) =>
      ['telemetry', 'weekly-activity', 'new-session', hostUserId, participantUserIds, 'all-games'] as const,
  },
  libraryLaunchKind: {
    root: ['libraryLaunchKind'] as const,
    entry: (userGameId: string, defaultLaunchSourceId: string | null, sourcesFingerprint: string) =>
      ['libraryLaunchKind', userGameId, defaultLaunchSourceId, sourcesFingerprint] as const,
  },
  launchInstallState: {
    root: ['launchInstallState'] as const,
    entry: (userGameId: string, defaultLaunchSourceId: string | null, sourcesFingerprint: string) =>
      ['launchInstallState', userGameId, defaultLaunchSourceId, sourcesFingerprint] as const,
  },
  platforms: {
    root: ['platforms'] as const,
    status: ['platforms', 'status'] as const,
    epicOauthUrl: ['platforms', 'epic', 'oauthUrl'] as const,
  },
  steam: { app: (id: string | number) => ['steam', 'app', id] as const },
  gameArtworkFiles: (gameId: string, coverUrl: string | null, headerUrl: string | null, steamAppId: string | number | null) =>
    ['game-artwork-files', gameId, coverUrl, headerUrl, steamAppId] as const,
  notifications: {
    preferences: ['notifications', 'preferences'] as const,
    listRoot: ['notifications', 'list'] as const,
    list: (page: number) => ['notifications', 'list', page] as const,
    unreadCount: ['notifications', 'unread-count'] as const,
  },
  discord: {
    configured: ['discord', 'configured'] as const,
    status: ['discord', 'status'] as const,
    savedChannels: ['discord', 'saved-channels'] as const,
    guilds: ['discord', 'guilds'] as const,
    channels: (guildId: string) => ['discord', 'channels', guildId] as const,
  },
};
