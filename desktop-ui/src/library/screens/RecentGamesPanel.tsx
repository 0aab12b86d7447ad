// "Recently on this PC": the installed games of the library in recent-activity order, launched
// with one click.
import { useMemo } from 'react';

import type { LibraryEntry } from '../../api/libraryEntry';
import { useTranslation } from '../../i18n/I18nProvider';
import '../../i18n/texts/dashboard';
import '../../i18n/texts/library';
import type { LaunchOptions } from '../../launch/launchGame';
import { LAUNCHER_TAB_HREFS } from '../../navigation/hrefs';
import { ShellSafeLink } from '../../navigation/ShellSafeLink';
import { isSyncKnownLocallyInstalled } from '../launchSources';
import { allStoresLinked } from '../platformMutations';
import { useGameArtworkDisplay, useInstallStates, useLaunchAction, usePlatformStatuses } from '../queries';
import { cardGradientFor, firstByRecentActivity, formatRecentActivitySubtitle, primaryStore } from '../recentActivity';
import { UNKEYED_TEXTS } from '../texts';
import { LibraryArtworkImage } from './ArtworkImage';
import { initialsGradient } from './GameCard';
import { launchFromCard } from './launchFromCard';
import { usePrefetchInView } from './usePrefetchInView';
import { titleInitials } from '../recentActivity';
import './RecentGamesPanel.css';

export const DASHBOARD_INSTALL_CHECKS = 48;
export const RECENT_LIMIT = 12;
export const RECENT_LIMIT_COMPACT = 24;

const BADGES: Record<string, string> = { steam: 'STEAM', epic: 'EPIC', gog: 'GOG', xbox: 'XBOX' };

// Installed games known from stored data, then those the shell confirms among the first 48.
export function useRecentInstalledGames(games: readonly LibraryEntry[], limit: number) {
  const toCheck = useMemo(
    () => firstByRecentActivity(games.filter((g) => !isSyncKnownLocallyInstalled(g)), DASHBOARD_INSTALL_CHECKS),
    [games],
  );
  const checks = useInstallStates(toCheck);
  const checking = checks.some((c) => c.isPending);
  // The confirmed ones as a text, so that the cards are picked again only when one more answers.
  const confirmedIds = JSON.stringify(toCheck.filter((_, i) => checks[i]?.data === true).map((g) => g.userGameId));
  const shown = useMemo(() => {
    const confirmed = new Set<string>(JSON.parse(confirmedIds));
    const seen = new Set<string>();
    const picked = games.filter((g) => {
      if (seen.has(g.userGameId)) return false;
      if (!isSyncKnownLocallyInstalled(g) && !confirmed.has(g.userGameId)) return false;
      seen.add(g.userGameId);
      return true;
    });
    return firstByRecentActivity(picked, limit);
  }, [games, confirmedIds, limit]);
  return { shown, checking };
}

function RecentCard({ entry, onLaunch, onDetails }: { entry: LibraryEntry; onLaunch: () => void; onDetails: () => void }) {
  const { t } = useTranslation();
  const { ref, shouldPrefetch } = usePrefetchInView({ key: `recent:${entry.userGameId}` });
  const art = useGameArtworkDisplay(entry, { resolveLocalFiles: shouldPrefetch });
  const action = useLaunchAction(entry, shouldPrefetch);
  const subtitle = formatRecentActivitySubtitle(entry);
  const title = entry.title ?? '';
  const hasArt = !!(art.coverRemote || art.coverLocal);
  return (
    <div ref={ref} className="recent-card" style={{ background: cardGradientFor(entry.userGameId) }} data-testid="recent-card">
      <button type="button" className="recent-card__launch" onClick={onLaunch} aria-label={t('library.launch.ariaLaunch', { title })}>
        <span className="recent-card__art">
          {hasArt ? (
            <LibraryArtworkImage remote={art.coverRemote} local={art.coverLocal} alt={title} fill />
          ) : (
            <span className="game-initials" style={{ background: initialsGradient(title) }} aria-hidden="true">
              {titleInitials(title)}
            </span>
          )}
          <span className="recent-card__badge">{BADGES[primaryStore(entry)] ?? UNKEYED_TEXTS.storeOther}</span>
        </span>
        <span className="recent-card__title">{title}</span>
        {subtitle && <span className="recent-card__subtitle">{subtitle}</span>}
      </button>
      <div className="recent-card__actions">
        {action.data === 'install' && (
          <button type="button" className="button button--small button--primary" onClick={onLaunch}>
            {t('library.launch.install')}
          </button>
        )}
        <button type="button" className="icon-button recent-card__details" onClick={onDetails} aria-label={t('library.launch.gameDetails')}>
          i
        </button>
      </div>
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
  const { t } = useTranslation();
  const { shown, checking } = useRecentInstalledGames(games, compact ? RECENT_LIMIT_COMPACT : RECENT_LIMIT);
  // The tile offers to link a store; with Steam and Epic linked there is none left.
  const storesLinked = allStoresLinked(usePlatformStatuses().data);
  const addTile = storesLinked ? null : (
    <button type="button" className="recent-add" onClick={onAddGames} data-testid="recent-add-games">
      <span className="recent-add__plus" aria-hidden="true">
        +
      </span>
      <span className="recent-add__title">{t('dashboard.addGames')}</span>
      <span className="recent-add__hint">{t('dashboard.addGamesHint')}</span>
    </button>
  );
  let body;
  if (loading && games.length === 0) body = <p className="panel-note">{t('dashboard.recentLoading')}</p>;
  else if (checking && shown.length === 0) body = <p className="panel-note">{t('library.empty.checkingInstalls')}</p>;
  else if (shown.length === 0)
    body = (
      <div className="recent-empty">
        <p>{t('dashboard.recentEmpty')}</p>
        <ShellSafeLink href={LAUNCHER_TAB_HREFS.games} className="link">
          {t('dashboard.openLibrary')}
        </ShellSafeLink>
        {addTile && <div className="recent-grid">{addTile}</div>}
      </div>
    );
  else
    body = (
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
    );
  return (
    <section className="panel recent-games" aria-labelledby="recent-games-title" data-testid="recent-games">
      <header className="panel__head">
        <h2 id="recent-games-title">{t('dashboard.recentTitle')}</h2>
        <ShellSafeLink href={LAUNCHER_TAB_HREFS.games} className="link">
          {t('dashboard.recentAllGames')}
        </ShellSafeLink>
      </header>
      <p className="panel__intro">{t('dashboard.recentIntro')}</p>
      {body}
    </section>
  );
}
