import { useQuery } from '@tanstack/react-query';
import { useEffect, useState } from 'react';

import type { LibraryEntry } from '../../api/libraryEntry';
import { qk } from '../../query/keys';
import { artworkCandidates, cacheArtworkFiles, coverForEntry, headerForEntry, isSteamCdnImage, type ArtworkDisplay } from '../artwork';
import { isShellWebview } from '../../shell/bridge';
import './ArtworkImage.css';

function useOnline(): boolean {
  const [online, setOnline] = useState(() => (typeof navigator === 'undefined' ? true : navigator.onLine));
  useEffect(() => {
    const up = () => setOnline(true);
    const down = () => setOnline(false);
    window.addEventListener('online', up);
    window.addEventListener('offline', down);
    return () => {
      window.removeEventListener('online', up);
      window.removeEventListener('offline', down);
    };
  }, []);
  return online;
}

const remoteOnly = (cover: string | null, header: string | null): ArtworkDisplay => ({
  coverRemote: cover,
  coverLocal: null,
  headerRemote: header,
  headerLocal: null,
});

// The artwork query never goes stale: each entry asks the shell at most once per page life for
// the same URLs. Until it answers, the remote URLs are shown.
export function useGameArtworkDisplay(
  entry: LibraryEntry | null,
  { resolveLocalFiles = true }: { resolveLocalFiles?: boolean } = {},
): ArtworkDisplay {
  const cover = entry ? coverForEntry(entry) : null;
  const header = entry ? headerForEntry(entry) : null;
  const enabled = entry != null && (!isShellWebview() || resolveLocalFiles);
  const query = useQuery({
    queryKey: qk.gameArtworkFiles(entry?.gameId ?? '', entry?.coverUrl ?? '', entry?.headerUrl ?? '', entry?.steamAppId ?? ''),
    queryFn: () => cacheArtworkFiles(entry?.gameId ?? '', cover, header),
    staleTime: Infinity,
    enabled,
  });
  return query.data ?? remoteOnly(cover, header);
}

export function useGameDtoCoverArtwork(
  game: { id: string; coverUrl?: string | null; steamAppId?: number | string | null } | null,
  { resolveLocalFiles = true }: { resolveLocalFiles?: boolean } = {},
): { coverRemote: string | null; coverLocal: string | null } {
  const cover = game?.coverUrl?.trim() || null;
  const query = useQuery({
    queryKey: qk.gameArtworkFiles(game?.id ?? '', cover ?? '', '', game?.steamAppId ?? ''),
    queryFn: () => cacheArtworkFiles(game?.id ?? '', cover, cover),
    staleTime: Infinity,
    enabled: game != null && cover != null && (!isShellWebview() || resolveLocalFiles),
  });
  return { coverRemote: cover, coverLocal: query.data?.coverLocal ?? null };
}

export function LibraryArtworkImage({
  remote,
  local,
  alt,
  priority = false,
  fill = false,
  sizes,
  className,
}: {
  remote: string | null;
  local: string | null;
  alt: string;
  priority?: boolean;
  fill?: boolean;
  sizes?: string;
  className?: string;
}) {
  const online = useOnline();
  const candidates = artworkCandidates(remote, local, online);
  const [failed, setFailed] = useState(0);
  const sig = candidates.join('\n');
  useEffect(() => setFailed(0), [sig]);
  const src = candidates[failed];
  const classes = ['artwork', fill ? 'artwork--fill' : '', className ?? ''].filter(Boolean).join(' ');
  if (!src) {
    return (
      <div className={`${classes} artwork-placeholder`} role="img" aria-label={alt}>
        <span>{alt}</span>
      </div>
    );
  }
  return (
    <img
      key={src}
      className={classes}
      src={src}
      alt={alt}
      sizes={sizes}
      // Store CDN images are decoded off the main thread; they are the bulk of a library grid.
      decoding={isSteamCdnImage(src) ? 'async' : undefined}
      loading={priority ? 'eager' : 'lazy'}
      draggable={false}
      onError={() => setFailed((n) => n + 1)}
    />
  );
}
