import { describe, expect, it } from 'vitest';

import { DRAFT_STORAGE_ITEM, saveDraft, takeDraft, type SessionCreateDraft } from './draft';
import { classicForm, NOW } from './testing';

describe('draft across a Discord connect', () => {
  const draft = (over: Partial<SessionCreateDraft> = {}): SessionCreateDraft => ({
    mode: 'classic',
    savedAt: NOW - 60_000,
    reason: 'discord_oauth',
    snapshot: { ...classicForm(), selectedGameIds: [] },
    ...over,
  });

  it.each([
    ['a fresh draft after linking', draft(), true, true, false],
    ['a fresh draft without linking', draft(), false, false, false],
    ['a draft older than 30 minutes', draft({ savedAt: NOW - 1_800_000 }), true, false, false],
    ['a draft of the other mode', draft({ mode: 'shortlist' }), true, false, true],
  ])('%s', (_label, d, linked, restored, kept) => {
    sessionStorage.clear();
    saveDraft(sessionStorage, d);
    const snapshot = takeDraft(sessionStorage, 'classic', linked, NOW);
    expect(snapshot !== null).toBe(restored);
    if (restored) expect(snapshot?.title).toBe('  Friday raid ');
    expect(sessionStorage.getItem(DRAFT_STORAGE_ITEM) !== null).toBe(kept);
  });

  it('drops an unreadable draft', () => {
    sessionStorage.setItem(DRAFT_STORAGE_ITEM, '{not json');
    expect(takeDraft(sessionStorage, 'classic', true, NOW)).toBeNull();
    expect(sessionStorage.getItem(DRAFT_STORAGE_ITEM)).toBeNull();
  });
});

describe('draft contents', () => {
  it('restores only the members of the form, each of its own type', () => {
    sessionStorage.clear();
    sessionStorage.setItem(
      DRAFT_STORAGE_ITEM,
      JSON.stringify({
        mode: 'shortlist',
        savedAt: NOW,
        reason: 'discord_oauth',
        snapshot: {
          title: 'Raid',
          occurrences: 70,
          recurrence: 'HOURLY',
          selectedGameIds: ['a', 1, 'b', 'c', 'd', 'e', 'f'],
          participantUserIds: 'f1',
          discordInviteMode: 'channel',
          injected: '<b>',
        },
      }),
    );
    expect(takeDraft(sessionStorage, 'shortlist', true, NOW)).toEqual({
      title: 'Raid',
      occurrences: 52,
      selectedGameIds: ['a', 'b', 'c', 'd', 'e'],
      discordInviteMode: 'channel',
    });
  });
});
