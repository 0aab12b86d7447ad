import { describe, expect, it } from 'vitest';

import { keepShared, orderForShortlist, suggestionScore, toggleShortlist, type SharedGame } from './shortlist';

describe('shortlist', () => {
  const game = (over: Partial<SharedGame> & { id: string }): SharedGame => ({ title: over.id, coverUrl: null, ...over });

  it.each([
    ['no facts', game({ id: 'a' }), 3, 0],
    ['enough store players', game({ id: 'a', storeMaxPlayers: 4 }), 3, 4],
    ['too few store players but a multiplayer game', game({ id: 'a', storeMaxPlayers: 2 }), 3, 1],
    ['a solo game', game({ id: 'a', storeMaxPlayers: 1 }), 3, 0],
    ['Steam online co-op', game({ id: 'a', steamStoreCategories: [{ id: 38 }] }), 2, 2],
    ['Steam ids as text, split screen', game({ id: 'a', steamStoreCategories: [{ id: '39' }, { id: 'x' }, {}] }), 2, 1],
    ['Epic multiplayer path, any case', game({ id: 'a', epicCategoryPaths: ['games/MULTIPLAYER', ''] }), 2, 2],
    ['Epic couch path', game({ id: 'a', epicCategoryPaths: ['games/Couch'] }), 2, 1],
    ['everything', game({ id: 'a', storeMaxPlayers: 8, steamStoreCategories: [{ id: 38 }, { id: 39 }], coverUrl: 'https://x/c.jpg' }), 4, 8],
  ])('scores %s', (_label, g, players, score) => {
    expect(suggestionScore(g, players)).toBe(score);
  });

  it('orders by score, then by title', () => {
    const games = [
      game({ id: '1', title: 'Zeta' }),
      game({ id: '2', title: 'beta', coverUrl: 'https://x/b.jpg' }),
      game({ id: '3', title: 'Alpha', coverUrl: 'https://x/a.jpg' }),
      game({ id: '4', title: 'Gamma', storeMaxPlayers: 6 }),
    ];
    expect(orderForShortlist(games, 3).map((g) => g.title)).toEqual(['Gamma', 'Alpha', 'beta', 'Zeta']);
  });

  it('holds at most five games and ignores a sixth', () => {
    let picked: string[] = [];
    for (const id of ['a', 'b', 'c', 'd', 'e', 'f']) picked = toggleShortlist(picked, id);
    expect(picked).toEqual(['a', 'b', 'c', 'd', 'e']);
    expect(toggleShortlist(picked, 'b')).toEqual(['a', 'c', 'd', 'e']);
  });

  it('keeps only games still shared, in the order chosen', () => {
    const shared = [game({ id: 'c' }), game({ id: 'a' })];
    expect(keepShared(['a', 'b', 'c'], shared)).toEqual(['a', 'c']);
    const same = ['c', 'a'];
    expect(keepShared(same, shared)).toBe(same);
    expect(keepShared(['a'], [])).toEqual([]);
  });
});
