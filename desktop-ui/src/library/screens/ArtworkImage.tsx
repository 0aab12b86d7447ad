import { useEffect, useState } from 'react';

import { artworkCandidates, cacheArtworkFiles, coverForEntry, headerForEntry, type ArtworkDisplay } from '../artwork';
import type { LibraryEntry } from '../types';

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

// Each entry asks the shell once per page life for the same URLs.
const artworkMemo = new Map<string, Promise<ArtworkDisplay>>();

export function useGameArtworkDisplay(entry: LibraryEntry | null, { resolveLocalFiles = true } = {}): ArtworkDisplay {
  const cover = entry ? coverForEntry(entry) : null;
  const header = entry ? headerForEntry(entry) : null;
  const remoteOnly: ArtworkDisplay = { coverRemote: cover, coverLocal: null, headerRemote: header, headerLocal: null };
  const [display, setDisplay] = useState<ArtworkDisplay>(remoteOnly);
  const key = entry ? JSON.stringify([entry.gameId, entry.coverUrl ?? '', entry.headerUrl ?? '', entry.steamAppId ?? '']) : '';
  useEffect(() => {
    if (!entry || !resolveLocalFiles) return;
    let live = true;
    let pending = artworkMemo.get(key);
    if (!pending) {
      pending = cacheArtworkFiles(entry.gameId, cover, header);
      artworkMemo.set(key, pending);
    }
    void pending.then((d) => live && setDisplay(d));
    return () => {
      live = false;
    };
    // The key covers every input of the lookup.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, resolveLocalFiles]);
  return display;
}

export function LibraryArtworkImage({
  remote,
  local,
  alt,
  priority = false,
  className,
}: {
  remote: string | null;
  local: string | null;
  alt: string;
  priority?: boolean;
  className?: string;
}) {
  const online = useOnline();
  const candidates = artworkCandidates(remote, local, online);
  const [failed, setFailed] = useState(0);
  const sig = candidates.join('\n');
  useEffect(() => setFailed(0), [sig]);
  const src = candidates[failed];
  if (!src) {
    return (
      <div className={`artwork-placeholder ${className ?? ''}`} role="img" aria-label={alt}>
        {alt}
      </div>
    );
  }
  return (
    <img
      className={className}
      src={src}
      alt={alt}
      loading={priority ? 'eager' : 'lazy'}
      onError={() => setFailed((n) => n + 1)}
    />
  );
}
