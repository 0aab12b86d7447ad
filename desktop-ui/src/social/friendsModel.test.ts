import { describe, expect, it, vi } from 'vitest';

import { getTotalFromResponseHeaders } from '../api/paging';
import {
  fetchFriendsAllPagesForPicker,
  friendHue,
  friendInitials,
  getFriendsPickerPlaceholder,
  mapFriendsPayloadToLauncherRows,
  sortFriendsByName,
  type Friend,
  type FriendsPayload,
} from './friendsModel';
import { showingText } from './showing';

const friend = (id: string, displayName = `Name ${id}`): Friend => ({ id, displayName, avatarUrl: null });
const payload = (friends: Friend[], extra: Partial<FriendsPayload> = {}): FriendsPayload => ({
  friends,
  pendingIncoming: [],
  pendingOutgoing: [],
  ...extra,
});

describe('friend rows', () => {
  it.each(['', 'a', 'ab', '0f8fad5b-d9cb-469f-a165-70867728950e'])('gives %j one whole hue in 0..359, the same each time', (id) => {
    const hue = friendHue(id);
    expect(Number.isInteger(hue) && hue >= 0 && hue < 360).toBe(true);
    expect(friendHue(id)).toBe(hue);
  });

  // Ids a service hands out in sequence differ in their last character only; their avatars must
  // still look different, not four shades of one colour.
  it.each([
    [['friend-1', 'friend-2', 'friend-3', 'friend-4']],
    [['00000000-0000-4000-8000-000000000001', '00000000-0000-4000-8000-000000000002', '00000000-0000-4000-8000-000000000003']],
  ])('spreads the hues of neighbouring ids %j', (ids) => {
    const hues = ids.map(friendHue);
    for (let i = 0; i < hues.length; i++) {
      for (let j = i + 1; j < hues.length; j++) {
        const apart = Math.abs(hues[i] - hues[j]);
        expect(Math.min(apart, 360 - apart)).toBeGreaterThanOrEqual(20);
      }
    }
  });

  it('de-duplicates by id and derives the handle', () => {
    const rows = mapFriendsPayloadToLauncherRows(
      payload([friend('u1', '  Ada Lovelace '), friend('u1', 'Again'), friend('abcdefghij', '   ')]),
    );
    expect(rows.map((r) => [r.id, r.handle])).toEqual([
      ['u1', 'Ada'],
      ['abcdefghij', 'abcdefgh'],
    ]);
  });

  it('sorts names ignoring case and accents and takes two initials', () => {
    const sorted = sortFriendsByName([{ name: 'zoe' }, { name: 'Émile' }, { name: 'adam' }]);
    expect(sorted.map((r) => r.name)).toEqual(['adam', 'Émile', 'zoe']);
    expect(friendInitials(' ada  king lovelace')).toBe('AK');
  });
});

describe('paging totals', () => {
  it.each([
    ['65', 65],
    [' 12 ', 12],
    ['', null],
    ['many', null],
    [null, null],
  ])('reads %j as %j', (raw, total) => {
    const headers = new Headers(raw === null ? {} : { 'x-friends-total': raw });
    expect(getTotalFromResponseHeaders(headers, 'x-friends-total')).toBe(total);
  });

  it('writes the showing line only with a total', () => {
    expect(showingText(60, 65)).toBe('Showing 60 of 65');
    expect(showingText(0, 0)).toBeNull();
  });
});

describe('participant picker', () => {
  it('walks pages until the total, keeps the first page pending lists and drops repeats', async () => {
    const all = Array.from({ length: 450 }, (_, i) => friend(`f${i}`));
    const fetchPage = vi.fn(async (offset: number, limit: number) => ({
      // The service repeats the last friend of a page at the start of the next one.
      payload: payload(all.slice(Math.max(0, offset - (offset ? 1 : 0)), offset + limit - (offset ? 1 : 0)), {
        pendingIncoming: offset === 0 ? [{ id: 'r1', sender: { displayName: 'Bo' } }] : [{ id: 'late' }],
      }),
      total: 450,
    }));
    const result = await fetchFriendsAllPagesForPicker(fetchPage);
    expect(fetchPage.mock.calls.map((c) => c[0])).toEqual([0, 200, 400]);
    expect(result.friends).toHaveLength(450);
    expect(result.pendingIncoming.map((r) => r.id)).toEqual(['r1']);
  });

  it('stops at an empty page and after ten pages', async () => {
    const empty = vi.fn(async () => ({ payload: payload([]), total: 999 }));
    await fetchFriendsAllPagesForPicker(empty);
    expect(empty).toHaveBeenCalledTimes(1);

    let n = 0;
    const endless = vi.fn(async () => ({ payload: payload([friend(`e${n++}`)]), total: 10_000 }));
    const result = await fetchFriendsAllPagesForPicker(endless);
    expect(endless).toHaveBeenCalledTimes(10);
    expect(result.friends).toHaveLength(10);
  });

  it('falls back from the cached picker list to the union of other cached lists', () => {
    const picker = payload([friend('p')]);
    const preview = payload([friend('a'), friend('b')]);
    const first = payload([friend('b'), friend('c')], { pendingOutgoing: [{ id: 'o1' }] });
    expect(getFriendsPickerPlaceholder(picker, preview, first)).toBe(picker);
    const union = getFriendsPickerPlaceholder(payload([]), preview, first);
    expect(union?.friends.map((f) => f.id)).toEqual(['a', 'b', 'c']);
    expect(union?.pendingOutgoing.map((r) => r.id)).toEqual(['o1']);
    expect(getFriendsPickerPlaceholder(undefined, payload([]), undefined)).toBeUndefined();
  });
});
