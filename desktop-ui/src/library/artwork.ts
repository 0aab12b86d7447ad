// Game artwork: remote store URLs, and local copies from the shell's artwork cache, asked for at
// most three at a time because the shell downloads at most three files at once.
import type { LibraryEntry } from '../api/libraryEntry';
import { qmInvoke } from '../diagnostics/invoke';
import { isShellWebview } from '../shell/bridge';

export const STEAM_IMAGE_HOST = 'cdn.cloudflare.steamstatic.com';
export const STEAM_IMAGE_BASE = `https://${STEAM_IMAGE_HOST}/steam/apps/`;
const ASSET_ORIGIN = 'asset://localhost';

export interface ArtworkDisplay {
  coverRemote: string | null;
  coverLocal: string | null;
  headerRemote: string | null;
  headerLocal: string | null;
}

type ArtworkIds = Pick<LibraryEntry, 'coverUrl' | 'headerUrl' | 'steamAppId'>;

export function coverForEntry(e: ArtworkIds): string | null {
  const cover = e.coverUrl?.trim();
  if (cover) {
    if (cover.startsWith(STEAM_IMAGE_BASE) && cover.endsWith('/header.jpg')) {
      const app = cover.slice(STEAM_IMAGE_BASE.length, -'/header.jpg'.length);
      return `${STEAM_IMAGE_BASE}${app}/library_600x900.jpg`;
    }
    return cover;
  }
  if (e.steamAppId != null) return `${STEAM_IMAGE_BASE}${e.steamAppId}/library_600x900.jpg`;
  return null;
}

export function headerForEntry(e: ArtworkIds): string | null {
  const header = e.headerUrl?.trim();
  if (header) return header;
  if (e.steamAppId != null) return `${STEAM_IMAGE_BASE}${e.steamAppId}/header.jpg`;
  return coverForEntry(e);
}

export function isSteamCdnImage(url: string): boolean {
  return url.startsWith(`https://${STEAM_IMAGE_HOST}/`);
}

export function assetUrlForPath(path: string | null | undefined): string | null {
  if (typeof path !== 'string' || path === '') return null;
  try {
    return `${ASSET_ORIGIN}/${encodeURIComponent(path)}`;
  } catch {
    // A lone surrogate cannot be encoded.
    return null;
  }
}

const ARTWORK_SLOTS = 3;
let freeSlots = ARTWORK_SLOTS;
const waiters: (() => void)[] = [];

async function withArtworkSlot<T>(run: () => Promise<T>): Promise<T> {
  if (freeSlots > 0) freeSlots--;
  else await new Promise<void>((resolve) => waiters.push(resolve));
  try {
    return await run();
  } finally {
    // Hand the slot straight to the oldest waiter, first come first served.
    const next = waiters.shift();
    if (next) next();
    else freeSlots++;
  }
}

export async function cacheArtworkFiles(gameId: string, coverUrl: string | null, headerUrl: string | null): Promise<ArtworkDisplay> {
  const display: ArtworkDisplay = { coverRemote: coverUrl, coverLocal: null, headerRemote: headerUrl, headerLocal: null };
  if (!isShellWebview() || (!coverUrl && !headerUrl)) return display;
  return withArtworkSlot(async () => {
    try {
      const answer = await qmInvoke<{ coverPath?: string | null; headerPath?: string | null }>('cache_game_artwork', {
        input: { gameId, coverUrl, headerUrl },
      });
      return { ...display, coverLocal: assetUrlForPath(answer?.coverPath), headerLocal: assetUrlForPath(answer?.headerPath) };
    } catch {
      return display;
    }
  });
}

// Candidate order for an image: online the remote first, offline the cached copy first.
export function artworkCandidates(remote: string | null, local: string | null, online: boolean): string[] {
  const list = online ? [remote, local] : [local, remote];
  return list.filter((u): u is string => typeof u === 'string' && u !== '');
}
