// The English texts of every screen, one nested object per group, the groups in their declared
// order; a screen names a dotted key ("updater.errors.network") and reads it with translate().
// The texts are kept in texts/, one file per group, and one for each object of a group that pages
// load apart from the rest of it (the group's file leaves that object out; it is put back here).
// The program does not import this whole table: a module imports the files it names keys of, so
// a page loads only those. This file gives the type of every key, and the tests read it whole.
import { COMMON } from './texts/common';
import { NAV } from './texts/nav';
import { AUTH } from './texts/auth';
import { PRODUCT_SCOPE } from './texts/productScope';
import { ONBOARDING } from './texts/onboarding';
import { SESSION } from './texts/session';
import { SESSION_CREATE } from './texts/session.create';
import { HEATMAP } from './texts/heatmap';
import { LAUNCH } from './texts/launch';
import { API } from './texts/api';
import { TELEMETRY } from './texts/telemetry';
import { FRIENDS } from './texts/friends';
import { ACCOUNT } from './texts/account';
import { ACCOUNT_LEGAL } from './texts/account.legal';
import { PLATFORMS } from './texts/platforms';
import { PLATFORMS_OAUTH } from './texts/platforms.oauth';
import { ADD_GAME } from './texts/addGame';
import { GAME_DETAIL } from './texts/gameDetail';
import { LIBRARY } from './texts/library';
import { UPDATER } from './texts/updater';
import { APP } from './texts/app';
import { CALENDAR } from './texts/calendar';
import { SHELL } from './texts/shell';
import { DISCORD } from './texts/discord';
import { DASHBOARD } from './texts/dashboard';
import { LAUNCHER } from './texts/launcher';
import { NOTIFICATIONS } from './texts/notifications';
import { DIAGNOSTICS } from './texts/diagnostics';

export const EN = {
  common: COMMON,
  nav: NAV,
  auth: AUTH,
  productScope: PRODUCT_SCOPE,
  onboarding: ONBOARDING,
  session: { create: SESSION_CREATE, ...SESSION },
  heatmap: HEATMAP,
  launch: LAUNCH,
  api: API,
  telemetry: TELEMETRY,
  friends: FRIENDS,
  account: { ...ACCOUNT, legal: ACCOUNT_LEGAL },
  platforms: { ...PLATFORMS, oauth: PLATFORMS_OAUTH },
  addGame: ADD_GAME,
  gameDetail: GAME_DETAIL,
  library: LIBRARY,
  updater: UPDATER,
  app: APP,
  calendar: CALENDAR,
  shell: SHELL,
  discord: DISCORD,
  dashboard: DASHBOARD,
  launcher: LAUNCHER,
  notifications: NOTIFICATIONS,
  diagnostics: DIAGNOSTICS,
} as const;
