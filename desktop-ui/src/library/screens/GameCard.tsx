import { canLaunch } from '../launchSources';
import { titleGradientHues, titleInitials } from '../recentActivity';
import type { LibraryEntry } from '../types';
import { LibraryArtworkImage, useGameArtworkDisplay } from './ArtworkImage';

export function GameCard({ entry, onOpen }: { entry: LibraryEntry; onOpen: (e: LibraryEntry) => void }) {
  const art = useGameArtworkDisplay(entry);
  const hasArt = !!(art.coverRemote || art.coverLocal);
  const [h1, h2] = titleGradientHues(entry.title ?? '');
  return (
    <button type="button" className="game-card" onClick={() => onOpen(entry)} aria-label={entry.title}>
      {hasArt ? (
        <LibraryArtworkImage remote={art.coverRemote} local={art.coverLocal} alt={entry.title} className="game-card-cover" />
      ) : (
        <div
          className="game-card-cover game-card-initials"
          style={{ background: `linear-gradient(135deg, hsl(${h1} 55% 35%), hsl(${h2} 55% 20%))` }}
        >
          {titleInitials(entry.title ?? '')}
        </div>
      )}
      {!canLaunch(entry) && <span className="game-card-badge">Setup</span>}
      <span className="game-card-title">{entry.title}</span>
    </button>
  );
}
