// What the on-screen suites share: a realistic signed-in account on the fake service, pages opened
// at a wide and a small window, and the check that nothing is drawn on top of an element.
import { USER, useUiSuite } from './ui-suite.mjs';

export { USER };
// Ids handed out in sequence, as the service does: neighbours differ in their last character only.
export const FRIENDS = [
  { id: 'u-2', displayName: 'Bruno Costa', avatarUrl: null },
  { id: 'u-3', displayName: 'Carla Dias', avatarUrl: null },
  { id: 'u-4', displayName: 'Dora Eze', avatarUrl: null },
  { id: 'u-5', displayName: 'Emil Fox', avatarUrl: null },
];
export const WIDE = { width: 1280, height: 800 };
export const SMALL = { width: 900, height: 640 };
export const VIEWPORTS = [WIDE, SMALL];
// The small screens of a new user: a 1366x768 laptop (741 px of view under a desktop panel) and a
// 1024x600 netbook.
export const LAPTOP = { width: 1366, height: 768 };
export const LAPTOP_UNDER_PANEL = { width: 1366, height: 741 };
export const NETBOOK = { width: 1024, height: 600 };
export const size = (viewport) => `${viewport.width}x${viewport.height}`;
const DAY_MS = 86_400_000;

/** The suite's hooks, and the account's service answers and signed-in pages on it. */
export function useOnScreenSuite(tag) {
  const suite = useUiSuite(tag);
  const answer = (...args) => suite.api.answer(...args);

  /** A signed-in account with friends, two linked stores and the setup banner on the dashboard. */
  function realisticAccount({ discordStatus = null } = {}) {
    answer('GET', '/auth/me', { body: USER });
    answer('GET', '/games', { body: [], headers: { 'x-library-total': '0' } });
    answer('GET', '/friends', { body: { friends: FRIENDS, pendingIncoming: [], pendingOutgoing: [] }, headers: { 'x-friends-total': String(FRIENDS.length) } });
    answer('GET', '/platforms/status', { body: [{ platform: 'steam', linked: true }, { platform: 'epic', linked: true }] });
    answer('GET', '/discord/configured', { body: { configured: discordStatus !== null } });
    if (discordStatus) answer('GET', '/discord/status', { body: discordStatus });
    answer('GET', '/notifications/unread-count', { body: { count: 2 } });
    answer('GET', '/notifications', {
      body: {
        items: [
          { id: 'n1', title: 'Bruno invited you', body: 'Friday 20:00', createdAt: '2026-12-15T09:05:00Z', readAt: null, actionUrl: null },
          { id: 'n2', title: 'Carla accepted your friend request', body: 'Say hi!', createdAt: '2026-12-14T09:05:00Z', readAt: null, actionUrl: null },
        ],
      },
    });
  }

  /** Sessions of the user's own, three ahead and three past, each a row with its menu. */
  function ownSessions() {
    const session = (id, at) => ({
      id,
      creatorId: 'u-1',
      creator: { displayName: 'Ana Lima' },
      title: `Session ${id}`,
      hostNotes: null,
      scheduledAt: new Date(Date.now() + at).toISOString(),
      seriesId: 'series-1',
      joinPolicy: 'INVITE',
      gameId: 'g-1',
      game: { title: 'Deep Rock' },
      participants: [{ userId: 'u-1', status: 'ACCEPTED', user: { displayName: 'Ana Lima' } }],
    });
    const sessions = [session('a', 2 * DAY_MS), session('b', 3 * DAY_MS), session('c', 4 * DAY_MS), session('p1', -2 * DAY_MS), session('p2', -3 * DAY_MS), session('p3', -4 * DAY_MS)];
    answer('GET', '/sessions', { body: sessions, headers: { 'x-sessions-total': String(sessions.length) } });
  }

  /** What session creation asks for besides the friends: two shared games and an empty week. */
  function sessionCreateService() {
    answer('POST', '/games/shared', {
      body: [
        { id: 'g-1', title: 'Valheim', genre: 'Survival', coverUrl: null, storeMaxPlayers: 10, steamStoreCategories: [], epicCategoryPaths: [] },
        { id: 'g-2', title: 'Deep Rock Galactic', genre: 'Co-op', coverUrl: null, storeMaxPlayers: 4, steamStoreCategories: [], epicCategoryPaths: [] },
      ],
    });
    const grid = () => Array.from({ length: 7 }, () => Array(24).fill(0));
    answer('GET', '/telemetry/weekly-activity', {
      body: {
        layers: ['u-1', 'u-2'].map((userId) => ({ userId, included: true, grid: grid(), totalMinutes: 0, scheduleMaturity: 'observed' })),
        sweetSpot: null,
        windowDays: 28,
      },
    });
  }

  /** A library of a dozen games, enough to fill the page below its toolbar. */
  function libraryGames() {
    const titles = ['Deep Rock Galactic', 'Hades', 'Outer Wilds', 'Stardew Valley', 'Valheim', 'Celeste', 'Inscryption', 'Tunic', 'Hollow Knight', 'Dredge', 'Sable', 'Jusant'];
    const games = titles.map((title, i) => ({
      userGameId: `ug-${i + 1}`,
      gameId: `g-${i + 1}`,
      title,
      steamAppId: null,
      coverUrl: null,
      headerUrl: null,
      playtimeMinutes: 60 * i,
      lastLaunchedAt: null,
      lastPlayedEndedAt: null,
      defaultLaunchSourceId: null,
      launchPreferenceRequired: false,
      launchSources: [],
    }));
    answer('GET', '/games', { body: games, headers: { 'x-library-total': String(games.length) } });
  }

  async function openSignedIn(path, { viewport = WIDE, answers = {} } = {}) {
    const s = await suite.browser.newPage({ viewport, answers: { auth_get_token: { value: 'tok-1' }, 'plugin:updater|check': { value: null }, ...answers } });
    // The pages share one profile: start each from an empty store, not the previous page's cached answers.
    await s.page.addInitScript(() => {
      localStorage.clear();
      localStorage.setItem('quillmar.onboarding.step:u-1', 'done');
    });
    await s.page.goto(suite.site.url + path);
    await s.page.locator('.launcher__frame:not(.launcher__frame--hidden)').waitFor({ timeout: 15_000 });
    return s;
  }

  return { suite, answer, realisticAccount, ownSessions, sessionCreateService, libraryGames, openSignedIn };
}

/**
 * The points of the element's box (a 4 by 4 grid) where something else is drawn on top, or that
 * lie outside the window (a popover cut off by the window's edge).
 */
export function coveredPoints(locator) {
  return locator.evaluate((el) => {
    const r = el.getBoundingClientRect();
    // Clear of the rounded corners, where the page below shows through by design.
    const inset = 12;
    const covered = [];
    for (let i = 0; i < 4; i++) {
      for (let j = 0; j < 4; j++) {
        const x = r.left + inset + ((r.width - 2 * inset) * i) / 3;
        const y = r.top + inset + ((r.height - 2 * inset) * j) / 3;
        const at = `${Math.round(x)},${Math.round(y)}`;
        if (x < 0 || y < 0 || x > window.innerWidth || y > window.innerHeight) {
          covered.push(`${at} outside the window`);
          continue;
        }
        const hit = document.elementFromPoint(x, y);
        if (!hit || !el.contains(hit)) covered.push(`${at} under ${hit ? hit.className || hit.tagName : 'nothing'}`);
      }
    }
    return covered;
  });
}

/** Whether page content lies under the element's middle (so that a covering check means something). */
export function liesOverContent(locator) {
  return locator.evaluate((el) => {
    const r = el.getBoundingClientRect();
    const below = document.elementsFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return below.some((e) => !el.contains(e) && !e.contains(el));
  });
}
