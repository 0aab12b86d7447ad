import { addTexts } from '../textTable';

export const DASHBOARD = addTexts('dashboard', {
  addGames: "Add games",
  addGamesHint: "Link Steam or Epic",
  recentLoading: "Loading…",
  recentTitle: "Recently on this PC",
  recentIntro: "Installed locally, recent activity first (Quillmar telemetry, then Steam playtime). Full library and filters are in the next tab.",
  recentEmpty: "No games with a detected local install yet, or nothing launched from the launcher recently.",
  recentAllGames: "All games",
  openLibrary: "Open library",
  rhythm: {
    title: "Your play rhythm",
    chipTakingShape: "Taking shape",
    chipUpdating: "Updating",
    chipInSync: "In sync",
    supportEstimated: "Based on the hours you set up — launches will refine this.",
    supportMixed: "Evenings you chose are starting to match how you actually play.",
    supportObserved: "Matches how you've been playing lately.",
    collapse: "Collapse",
    toastFirstPlay: "First session logged — your play rhythm will build from here.",
    toastPattern: "A regular play window is taking shape.",
    toastReliable: "Your weekly rhythm looks solid now.",
  },
  calendar: {
    noUpcomingSessions: "No upcoming sessions",
  },
} as const);
