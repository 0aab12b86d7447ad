import { addTexts } from '../textTable';

export const LAUNCHER = addTexts('launcher', {
  socialDock: {
    noUpcomingSessions: "No upcoming sessions",
    summaryAria: "Friends and sessions summary",
    expandPanelAria: "Expand friends and sessions panel",
    friendsLabel: "Friends",
    friendCountOne: "1 friend",
    friendCountMany: "{count} friends",
  },
  bootLoading: "Loading launcher…",
  offlineNotice: "You are offline. Quillmar is showing what it saved on this computer.",
  friendsList: {
    title: "Friends",
    descriptionOne: "1 friend",
    descriptionMany: "{count} friends",
    addFriendAria: "Add friend",
    viewAll: "View all →",
  },
} as const);
