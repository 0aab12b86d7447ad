import { addTexts } from '../textTable';

export const NAV = addTexts('nav', {
  dashboard: "Dashboard",
  allGames: "All games",
  friends: "Friends",
  sessions: "Sessions",
  settings: "Settings",
  navigationAria: "Navigation",
  workspaceSection: "Workspace",
  accountSection: "Account",
  accountProfileAria: "Account & profile",
  settingsAria: "Settings",
  logoutAria: "Logout",
  online: "Online",
  offline: "Offline",
} as const);
