import { addTexts } from '../textTable';

export const SHELL = addTexts('shell', {
  refresh: "Refresh",
  friendsSessionsPanel: "Friends & sessions panel",
  hideToTray: "Hide to tray",
  quitApp: "Quit Quillmar",
  minimize: "Minimize",
  maximize: "Maximize",
  restore: "Restore",
  loadingLibraryAria: "Loading library",
  loadingFriendsSessionsAria: "Loading friends and sessions",
  loadingFriendsSessionsSummaryAria: "Loading friends and sessions summary",
  loadingMoreGamesAria: "Loading more games",
} as const);
