import { useEffect, useState } from 'react';

import type { LaunchOptions } from '../../launch/launchGame';
import { isSyncKnownLocallyInstalled } from '../launchSources';
import { cardGradientFor, formatRecentActivitySubtitle, primaryStore, sortByRecentActivity } from '../recentActivity';
import { useLaunchAction } from '../queries';
import { isDefaultSourceLocallyInstalled } from '../storeExecutables';
import type { LibraryEntry } from '../types';
import { LibraryArtworkImage, useGameArtworkDisplay } from './ArtworkImage';
import { launchFromCard } from './launchFromCard';

const INSTALL_CHECKS = 48;

const BADGES: Record<string, string> = { steam: 'STEAM', epic: 'EPIC', gog: 'GOG', xbox: 'XBOX' };

// Installed games first known from stored data, then those the shell confirms.
export function useRecentInstalledGames(games: readonly LibraryEntry[], limit: number) {
  const [confirmed, setConfirmed] = useState<Set<string>>(new Set());
  const [checking, setChecking] = useState(false);
  useEffect(() => {
    let live = true;
    const unknown = sortByRecentActivity(games.filter((g) => !isSyncKnownLocallyInstalled(g))).slice(0, INSTALL_CHECKS);
    if (unknown.length === 0) return;
    setChecking(true);
    void Promise.all(unknown.map(async (g) => ((await isDefaultSourceLocallyInstalled(g)) ? g.userGameId : null))).then((ids) => {
      if (!live) return;
      setConfirmed(new Set(ids.filter((x): x is string => x != null)));
      setChecking(false);
    });
    return () => {
      live = false;
    };
  }, [games]);
  const seen = new Set<string>();
  const shown = sortByRecentActivity(
    games.filter((g) => {
      if (seen.has(g.userGameId)) return false;
      if (!isSyncKnownLocallyInstalled(g) && !confirmed.has(g.userGameId)) return false;
      seen.add(g.userGameId);
      return true;
    }),
  ).slice(0, limit);
  return { shown, checking };
}

function RecentCard({ entry, onLaunch, onDetails }: { entry: LibraryEntry; onLaunch: () => void; onDetails: () => void }) {
  const art = useGameArtworkDisplay(entry);
  const action = useLaunchAction(entry);
  return (
    <div className="recent-card" style={{ background: cardGradientFor(entry.userGameId) }}>
      <button type="button" className="recent-card-launch" onClick={onLaunch} aria-label={`Launch ${entry.title}`}>
        <LibraryArtworkImage remote={art.coverRemote} local={art.coverLocal} alt={entry.title} />
        <span className="recent-card-badge">{BADGES[primaryStore(entry)] ?? 'OTHER'}</span>
        <span className="recent-card-title">{entry.title}</span>
        <span className="recent-card-subtitle">{formatRecentActivitySubtitle(entry)}</span>
      </button>
      {action.data === 'install' && (
        <button type="button" className="recent-card-install" onClick={onLaunch}>
          Install
        </button>
      )}
      <button type="button" className="recent-card-details" onClick={onDetails} aria-label={`Details of ${entry.title}`}>
        i
      </button>
    </div>
  );
}

export function RecentGamesPanel({
  games,
  loading,
  launchOpts = {},
  onOpenDetails,
  onAddGames,
  compact = false,
}: {
  games: readonly LibraryEntry[];
  loading: boolean;
  launchOpts?: LaunchOptions;
  onOpenDetails: (e: LibraryEntry) => void;
  onAddGames: () => void;
  compact?: boolean;
}) {
  const { shown, checking } = useRecentInstalledGames(games, compact ? 24 : 12);
  const addTile = (
    <button type="button" className="recent-add" onClick={onAddGames}>
      <span>Add games</span>
      <span>Link Steam or Epic</span>
    </button>
  );
  return (
    <section className="recent-games" aria-label="Recently on this PC">
      <header>
        <h2>Recently on this PC</h2>
        <a href="/games/">All games</a>
      </header>
      <p>
        Installed locally, recent activity first (Quillmar telemetry, then Steam playtime). Full library and filters are in the
        next tab.
      </p>
      {loading && games.length === 0 ? (
        <p>Loading…</p>
      ) : checking && shown.length === 0 ? (
        <p>Checking installs…</p>
      ) : shown.length === 0 ? (
        <div>
          <p>No games with a detected local install yet, or nothing launched from the launcher recently.</p>
          <a href="/games/">Open library</a>
          {addTile}
        </div>
      ) : (
        <div className="recent-grid">
          {shown.map((e) => (
            <RecentCard
              key={e.userGameId}
              entry={e}
              onLaunch={() => void launchFromCard(e, launchOpts, onOpenDetails, { quiet: true })}
              onDetails={() => onOpenDetails(e)}
            />
          ))}
          {addTile}
        </div>
      )}
    </section>
  );
}
