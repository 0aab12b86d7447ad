// A text that reads as the plain wording of its own key ("Saving ellipsis" for savingEllipsis,
// "Title" for a dialog's title) is a stand-in that never got its real text. Some real texts do
// equal their key's wording ("Load more" for loadMore); those are listed here by key.
import { describe, expect, it } from 'vitest';

import { EN } from './texts.en';

/** Keys whose real text is the plain wording of the key, by group (keys below the group). */
const REAL_PLAIN_TEXTS: Record<string, string> = {
  account: [
    'discord.disconnect email.currentPassword email.newEmail notifications.channels.discord',
    'notifications.channels.email profile.displayName',
  ].join(' '),
  addGame: 'manual.addGame',
  auth: [
    'forgotPassword.backToSignIn forgotPassword.email login.createOne login.email login.hidePassword',
    'login.password login.showPassword passwordCriteria.noSpaces passwordStrength.fair',
    'passwordStrength.good passwordStrength.strong passwordStrength.weak register.confirmPassword',
    'register.displayName register.email register.password register.signIn register.signUp',
    'resetPassword.backToSignIn resetPassword.goToSignIn passwordStrength.empty',
  ].join(' '),
  calendar: [
    'dateAndTime time weekdays.fri weekdays.mon weekdays.sat weekdays.sun weekdays.thu weekdays.tue',
    'weekdays.wed',
  ].join(' '),
  common: [
    'back cancel close confirm continue disconnect dismiss done finish loadMore notConnected select',
    'skipForNow somethingWentWrong syncLibrary unknown',
  ].join(' '),
  dashboard: 'addGames calendar.noUpcomingSessions openLibrary rhythm.collapse',
  diagnostics: 'reload',
  friends: [
    'friendsList hideEmailInvite incomingInvites list.invites searchByDisplayName sendEmailInvite',
    'sendInvitation sentInvites unknown',
  ].join(' '),
  gameDetail: [
    'arguments installViaStore launchOptions launchSources modal.achievements modal.developer',
    'modal.metacritic modal.playtime modal.progress modal.publisher modal.release play',
    'removeFromLibrary removePath saveLaunchOptions savePath setAsDefault',
  ].join(' '),
  heatmap: 'gameFilterActive',
  launcher: 'socialDock.noUpcomingSessions',
  library: [
    'empty.clearFilters group.developer group.genre group.local group.noGenre group.other',
    'group.otherPlatform group.source launch.gameDetails launch.install launch.installViaStore',
    'launch.launchGame launch.play recent.justNow sort.ascending sort.descending sort.genre',
    'sort.lastLaunched sort.playtime sort.title toolbar.direction toolbar.groupBy toolbar.sortBy',
  ].join(' '),
  nav: 'allGames dashboard friends offline online sessions settings',
  notifications: 'markAllRead',
  onboarding: [
    'banner.dismiss games.addGamesLater games.continue inviteFriends.finish',
    'inviteFriends.sendInvitation inviteFriends.unknown miniLibrary.step1.allGames',
    'miniLibrary.step1.continue miniLibrary.step2.sendInvitation schedule.continue',
    'wizard.exitToDashboard',
  ].join(' '),
  platforms: 'unlink',
  session: [
    'create.recurrence.occurrences',
    'actions.copyInviteLink actions.inviteFriends actions.joinSession actions.leaveSession',
    'actions.openSession actions.viewDetails card.pinTitle card.pinned card.vote card.yourVote',
    'create.discord.accountSettings create.discord.recentChannels create.finalize.createSession',
    'create.participants.addByEmail create.recurrence.daily create.recurrence.monthly',
    'create.recurrence.weekly create.steps.gameTitle invite.sendInvites list.accept list.cancel',
    'list.decline list.hostNotes list.notesForParticipants list.past list.removeEvent',
    'list.removeSeries list.save list.series list.sessionName list.shortlist list.shortlistVoting',
    'list.undecided list.votingInProgress page.clearSearch page.newSession page.withShortlist',
    'participant.accepted participant.declined participant.pending planner.join planner.quickVote',
    'planner.shortlist planning.from planning.sessionDate planning.to timeline.past',
    'timeline.startsSoon timeline.status.declined timeline.status.invited timeline.status.joined',
    'timeline.status.past timeline.status.scheduled',
  ].join(' '),
  shell: 'hideToTray maximize minimize refresh restore',
};


export function plainWording(key: string): string {
  const words = key.replace(/([a-z0-9])([A-Z])/g, '$1 $2').toLowerCase();
  return words.charAt(0).toUpperCase() + words.slice(1);
}

function allowed(): Set<string> {
  const keys = new Set<string>();
  for (const [group, rest] of Object.entries(REAL_PLAIN_TEXTS)) for (const k of rest.split(/\s+/)) if (k) keys.add(`${group}.${k}`);
  return keys;
}

export function standInTexts(table: unknown, real: Set<string> = allowed()): string[] {
  const out: string[] = [];
  const walk = (node: unknown, prefix: string) => {
    for (const [k, v] of Object.entries(node as Record<string, unknown>)) {
      const key = `${prefix}${k}`;
      if (typeof v === 'string') {
        if (v === plainWording(k) && !real.has(key)) out.push(`${key}: "${v}"`);
      } else walk(v, `${key}.`);
    }
  };
  walk(table, '');
  return out;
}

describe('plain wording of a key', () => {
  it.each([
    ['savingEllipsis', 'Saving ellipsis'],
    ['title', 'Title'],
    ['step1', 'Step1'],
    ['friendCountOne', 'Friend count one'],
  ])('%s -> %s', (key, out) => expect(plainWording(key)).toBe(out));

  it('finds stand-ins at any depth and spares the listed real texts', () => {
    const table = { g: { loadMore: 'Load more', savingEllipsis: 'Saving ellipsis', ok: 'Saving…', deep: { title: 'Title' } } };
    expect(standInTexts(table, new Set(['g.loadMore']))).toEqual(['g.savingEllipsis: "Saving ellipsis"', 'g.deep.title: "Title"']);
  });
});

describe('text table', () => {
  it('holds real texts, not the plain wording of their keys', () => {
    expect(standInTexts(EN)).toEqual([]);
  });
});
