// The three views of the All games list: cover cards, small header icons and list rows. Each
// asks for its artwork and launch action only once it is near the viewport.
import type { LibraryEntry } from '../../api/libraryEntry';
import type { LaunchOptions } from '../../launch/launchGame';
import '../../i18n/texts/library';
import { translate } from '../../i18n/translate';
import { canLaunch } from '../launchSources';
import { useGameArtworkDisplay, useLaunchAction } from '../queries';
import { formatPlaytimeOrDash, titleGradientHues, titleInitials } from '../recentActivity';
import { LibraryArtworkImage } from './ArtworkImage';
import { launchFromCard } from './launchFromCard';
import { entryStoreNames } from './storeNames';
import { UNKEYED_TEXTS } from '../texts';
import { usePrefetchInView } from './usePrefetchInView';
import './GameCard.css';

export function initialsGradient(title: string): string {
  const [h1, h2] = titleGradientHues(title);
  return `linear-gradient(135deg, hsl(${h1} 62% 42%), hsl(${h2} 58% 22%))`;
}

function InitialsArt({ title, className }: { title: string; className: string }) {
  return (
    <div className={`${className} game-initials`} style={{ background: initialsGradient(title) }} aria-hidden="true">
      {titleInitials(title)}
    </div>
  );
}

export function GameCard({ entry, onOpen }: { entry: LibraryEntry; onOpen: (e: LibraryEntry) => void }) {
  const { ref, shouldPrefetch } = usePrefetchInView({ key: `card:${entry.userGameId}` });
  const art = useGameArtworkDisplay(entry, { resolveLocalFiles: shouldPrefetch });
  const hasArt = !!(art.coverRemote || art.coverLocal);
  const title = entry.title ?? '';
  return (
    <button ref={ref} type="button" className="game-card" onClick={() => onOpen(entry)} aria-label={title} data-testid="game-card">
      <span className="game-card__art">
        {hasArt ? (
          <LibraryArtworkImage remote={art.coverRemote} local={art.coverLocal} alt={title} fill className="game-card__cover" />
        ) : (
          <InitialsArt title={title} className="game-card__cover" />
        )}
        {!canLaunch(entry) && <span className="game-card__badge">{UNKEYED_TEXTS.setupBadge}</span>}
      </span>
      <span className="game-card__title">{title}</span>
    </button>
  );
}

function launchLabel(title: string, install: boolean): string {
  return install ? UNKEYED_TEXTS.installAria.replace('{title}', title) : translate('library.launch.ariaLaunch', { title });
}

interface TileProps {
  entry: LibraryEntry;
  launchOpts: LaunchOptions;
  onOpen: (e: LibraryEntry) => void;
}

// What an icon tile and a list row show: the header image, and whether the tile installs.
function useLaunchTile(entry: LibraryEntry) {
  const { ref, shouldPrefetch } = usePrefetchInView({ key: `card:${entry.userGameId}` });
  const art = useGameArtworkDisplay(entry, { resolveLocalFiles: shouldPrefetch });
  const action = useLaunchAction(entry, shouldPrefetch);
  return { ref, art, install: action.data === 'install', title: entry.title ?? '', hasArt: !!(art.headerRemote || art.headerLocal) };
}

export function GameIconTile({ entry, launchOpts, onOpen }: TileProps) {
  const { ref, art, install, title, hasArt } = useLaunchTile(entry);
  return (
    <div ref={ref} className="game-icon" data-testid="game-icon">
      <button type="button" className="game-icon__launch" aria-label={launchLabel(title, install)} onClick={() => void launchFromCard(entry, launchOpts, onOpen)}>
        {hasArt ? (
          <LibraryArtworkImage remote={art.headerRemote} local={art.headerLocal} alt={title} fill className="game-icon__art" />
        ) : (
          <InitialsArt title={title} className="game-icon__art" />
        )}
        {install && <span className="game-icon__badge">{UNKEYED_TEXTS.installBadge}</span>}
        <span className="game-icon__title">{title}</span>
      </button>
      <button type="button" className="game-icon__info icon-button" aria-label={translate('library.launch.gameDetails')} onClick={() => onOpen(entry)}>
        i
      </button>
    </div>
  );
}

function firstGenre(genre: string | null | undefined): string {
  return (genre ?? '').split(',')[0].trim();
}

function dateAdded(entry: LibraryEntry): string {
  const t = entry.addedAt ? Date.parse(entry.addedAt) : Number.NaN;
  return Number.isNaN(t) ? '' : new Date(t).toLocaleDateString('en', { year: 'numeric', month: 'short', day: 'numeric' });
}

export function GameListRow({ entry, launchOpts, onOpen }: TileProps) {
  const { ref, art, install, title, hasArt } = useLaunchTile(entry);
  const playtime = entry.playtimeMinutes ?? 0;
  return (
    <div ref={ref} className="game-row" role="listitem" data-testid="game-row">
      <button type="button" className="game-row__thumb" aria-label={launchLabel(title, install)} onClick={() => void launchFromCard(entry, launchOpts, onOpen)}>
        {hasArt ? (
          <LibraryArtworkImage remote={art.headerRemote} local={art.headerLocal} alt={title} fill className="game-row__art" />
        ) : (
          <InitialsArt title={title} className="game-row__art" />
        )}
        {install && <span className="game-icon__badge">{UNKEYED_TEXTS.installBadge}</span>}
      </button>
      <button type="button" className="game-row__title" onClick={() => onOpen(entry)}>
        {title}
      </button>
      <span className="game-row__genre">{firstGenre(entry.genre)}</span>
      <span className="game-row__stores">{entryStoreNames(entry).join(', ')}</span>
      <span className="game-row__playtime">{playtime > 0 ? formatPlaytimeOrDash(playtime) : ''}</span>
      <span className="game-row__added">{dateAdded(entry)}</span>
      <button type="button" className="game-row__info icon-button" aria-label={translate('library.launch.gameDetails')} onClick={() => onOpen(entry)}>
        i
      </button>
    </div>
  );
}

export function GameTileSkeleton({ view }: { view: 'covers' | 'icons' | 'list' }) {
  return <div className={`games-skeleton games-skeleton--${view}`} aria-hidden="true" />;
}
