// The few library texts the shared text table has no key for. Every other text of these screens
// comes from the table through translate.
export const UNKEYED_TEXTS = {
  missingIdentifier: 'Missing game identifier for {store}.',
  loadFailed: 'Could not load library. Check your connection and try refreshing.',
  setupBadge: 'Setup',
  installBadge: 'Inst',
  installAria: 'Install {title} via store client',
  addGames: 'Add games',
  storeOther: 'OTHER',
  steamDetailsMatchHint: 'Description and details from Steam Store (title match; your copy may be from Epic).',
  genres: 'Genres',
  featuresSteam: 'Features (Steam)',
  defaultSuffix: '(default)',
  remove: 'Remove',
  saveFailed: 'Could not save.',
  removePathFailed: 'Could not remove path.',
  removeConfirm: 'Remove this game from your library?',
  manualAdded: 'Game added to library!',
  manualAddFailed: 'Could not add game.',
} as const;
