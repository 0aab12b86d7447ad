// A game's artwork: the file the shell cached, else the remote image, each tried in turn when
// one fails to load, and a placeholder with the name when none is left.
import { useEffect, useState } from 'react';

import { artworkCandidates, isSteamCdnImage } from '../artwork';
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
