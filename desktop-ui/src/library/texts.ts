// The few library texts the shared text table has no key for. Every other text of these screens
// comes from the table through translate.
export const UNKEYED_TEXTS = {
  missingIdentifier: 'Missing game identifier for {store}.',
  loadFailed: 'Could not load library. Check your connection and try refreshing.',
  setupBadge: 'Setup',
  installBadge: 'Inst',
  installAria: 'Install {title} via store client',
  storeOther: 'OTHER',
  genres: 'Genres',
  featuresSteam: 'Features (Steam)',
} as const;
