import { afterEach, describe, expect, it } from 'vitest';

import { artworkCandidates, cacheArtworkFiles, coverForEntry, headerForEntry, STEAM_IMAGE_BASE } from './artwork';
import { installFakeShell, removeFakeShell } from '../testing/fakeShell';

afterEach(removeFakeShell);

describe('artwork URLs', () => {
  it.each([
    [{ coverUrl: `${STEAM_IMAGE_BASE}440/header.jpg` }, `${STEAM_IMAGE_BASE}440/library_600x900.jpg`, `${STEAM_IMAGE_BASE}440/library_600x900.jpg`],
    [{ coverUrl: 'https://img.example/c.png', steamAppId: 7 }, 'https://img.example/c.png', `${STEAM_IMAGE_BASE}7/header.jpg`],
    [{ steamAppId: 7 }, `${STEAM_IMAGE_BASE}7/library_600x900.jpg`, `${STEAM_IMAGE_BASE}7/header.jpg`],
    [{ headerUrl: 'https://img.example/h.png' }, null, 'https://img.example/h.png'],
    [{}, null, null],
  ])('%j', (ids, cover, header) => {
    const e = { coverUrl: null, headerUrl: null, steamAppId: null, ...ids };
    expect(coverForEntry(e)).toBe(cover);
    expect(headerForEntry(e)).toBe(header);
  });

  it.each([
    [true, ['r', 'l']],
    [false, ['l', 'r']],
  ])('online %s tries %j', (online, want) => expect(artworkCandidates('r', 'l', online)).toEqual(want));
});

describe('cached artwork', () => {
  it('keeps at most three shell calls in flight and serves waiters in order', async () => {
    let inFlight = 0;
    let peak = 0;
    const started: string[] = [];
    const release: (() => void)[] = [];
    installFakeShell(async (_cmd, args) => {
      const input = args.input as { gameId: string };
      started.push(input.gameId);
      peak = Math.max(peak, ++inFlight);
      await new Promise<void>((r) => release.push(r));
      inFlight--;
      return { coverPath: `C:\\art\\${input.gameId} cover.jpg`, headerPath: null };
    });
    const all = ['g1', 'g2', 'g3', 'g4', 'g5'].map((id) => cacheArtworkFiles(id, 'https://x/c.jpg', 'https://x/h.jpg'));
    await new Promise((r) => setTimeout(r, 0));
    expect(started).toEqual(['g1', 'g2', 'g3']);
    release.shift()!();
    await new Promise((r) => setTimeout(r, 0));
    expect(started).toEqual(['g1', 'g2', 'g3', 'g4']);
    while (started.length < 5 || release.length) {
      release.shift()?.();
      await new Promise((r) => setTimeout(r, 0));
    }
    const results = await Promise.all(all);
    expect(peak).toBe(3);
    expect(results[0]).toEqual({
      coverRemote: 'https://x/c.jpg',
      coverLocal: 'asset://localhost/C%3A%5Cart%5Cg1%20cover.jpg',
      headerRemote: 'https://x/h.jpg',
      headerLocal: null,
    });
  });

  it('a failed call gives remote URLs only and frees its slot', async () => {
    installFakeShell(() => {
      throw new Error('download failed');
    });
    const results = await Promise.all([1, 2, 3, 4].map((i) => cacheArtworkFiles(`g${i}`, 'https://x/c.jpg', null)));
    expect(results.every((r) => r.coverLocal === null && r.coverRemote === 'https://x/c.jpg')).toBe(true);
  });

  it('outside the shell nothing is asked', async () => {
    await expect(cacheArtworkFiles('g', 'https://x/c.jpg', null)).resolves.toEqual({
      coverRemote: 'https://x/c.jpg',
      coverLocal: null,
      headerRemote: null,
      headerLocal: null,
    });
  });
});
