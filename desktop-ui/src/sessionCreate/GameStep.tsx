// The game step: shared games of the group as tiles (one pick, or a shortlist of up to five),
// and, when planning solo, a select over the user's own library.
import { useTranslation } from '../i18n/I18nProvider';
import { LibraryArtworkImage, useGameDtoCoverArtwork } from '../library/screens/ArtworkImage';
import type { CreateMode } from './form';
import { MAX_SHORTLIST, type SharedGame } from './shortlist';
import type { LibraryGame } from './queries';

// Accessible names of a classic tile; the text table has no entry for them.
const SELECT_PREFIX = 'Select ';
const DESELECT_PREFIX = 'Deselect ';
const THIS_GAME = 'This game';

function GameCover({ game }: { game: SharedGame }) {
  const art = useGameDtoCoverArtwork(game);
  return <LibraryArtworkImage className="sc-tile-cover" remote={art.coverRemote} local={art.coverLocal} alt="" />;
}

export interface GameStepProps {
  mode: CreateMode;
  effective: string[];
  games: SharedGame[];
  loading: boolean;
  suggested: Set<string>;
  gameId: string;
  selectedGameIds: string[];
  library: LibraryGame[];
  chosenTitle: string | undefined;
  onChoose: (game: { id: string; title: string }) => void;
  onSoloChoose: (id: string) => void;
  onToggleShortlist: (id: string) => void;
}

export function GameStep(p: GameStepProps) {
  const { t } = useTranslation();
  const classic = p.mode === 'classic';
  const sharedIds = new Set(p.games.map((g) => g.id));
  const outside = classic && p.gameId !== '' && !p.loading && p.games.length > 0 && !sharedIds.has(p.gameId);
  const outsideTitle = p.library.find((g) => g.id === p.gameId)?.title || THIS_GAME;

  let count: string;
  if (!classic) {
    count = p.loading
      ? t('common.loading')
      : t('session.create.game.shortlistProgress', { selected: p.selectedGameIds.length });
  } else if (p.loading) {
    count = t('session.create.game.loadingSharedGames');
  } else if (p.effective.length === 1) {
    count = t('session.create.game.sharedWithOneFriend', { total: p.games.length });
  } else {
    count = t('session.create.game.sharedWithAllFriends', { count: p.effective.length, total: p.games.length });
  }

  return (
    <section className="sc-card sc-step" aria-labelledby="sc-step-game">
      <h2 className="sc-step-title" id="sc-step-game">
        {t(classic ? 'session.create.steps.gameTitle' : 'session.create.steps.gameShortlistTitle')}
      </h2>
      {p.effective.length === 0 ? (
        <p className="sc-hint">
          {t(classic ? 'session.create.game.classicOptionalFriendsHint' : 'session.create.game.shortlistSelectFriendsHint')}
        </p>
      ) : (
        <>
          {outside && (
            <p className="sc-notice" role="note">
              {t('session.create.game.pickedOutsideBody', { title: outsideTitle })}
            </p>
          )}
          <p className="sc-count" aria-live="polite">
            {count}
          </p>
          {p.games.length > 0 && (
            <ul className="sc-game-grid">
              {p.games.map((g) => {
                if (classic) {
                  const chosen = p.gameId === g.id;
                  return (
                    <li key={g.id}>
                      <button
                        type="button"
                        className={`sc-tile${chosen ? ' sc-tile-on' : ''}`}
                        aria-pressed={chosen}
                        aria-label={`${chosen ? DESELECT_PREFIX : SELECT_PREFIX}${g.title}`}
                        onClick={() => p.onChoose(g)}
                      >
                        <GameCover game={g} />
                        {chosen && <span className="sc-badge sc-badge-on">{t('session.create.selectedGame', { title: g.title })}</span>}
                        <span className="sc-tile-title">{g.title}</span>
                        <span className="sc-tile-genre">{g.genre ?? ''}</span>
                      </button>
                    </li>
                  );
                }
                const index = p.selectedGameIds.indexOf(g.id);
                const chosen = index >= 0;
                const full = !chosen && p.selectedGameIds.length >= MAX_SHORTLIST;
                return (
                  <li key={g.id}>
                    <button
                      type="button"
                      className={`sc-tile${chosen ? ' sc-tile-on' : ''}${full ? ' sc-tile-full' : ''}`}
                      aria-pressed={chosen}
                      aria-label={t(chosen ? 'session.create.picker.shortlistRemoveAria' : 'session.create.picker.shortlistAddAria', {
                        title: g.title,
                      })}
                      onClick={() => p.onToggleShortlist(g.id)}
                    >
                      <GameCover game={g} />
                      <span className="sc-badges">
                        {chosen && <span className="sc-badge sc-badge-on">{t('session.create.picker.shortlistBadge')}</span>}
                        {index === 0 && <span className="sc-badge">{t('session.create.picker.defaultTitleBadge')}</span>}
                        {!chosen && p.suggested.has(g.id) && (
                          <span className="sc-badge sc-badge-suggested">{t('session.create.picker.suggestedBadge')}</span>
                        )}
                      </span>
                      <span className="sc-tile-title">{g.title}</span>
                      <span className="sc-tile-genre">{g.genre ?? ''}</span>
                    </button>
                  </li>
                );
              })}
            </ul>
          )}
          {!p.loading && p.games.length === 0 && (
            <p className="sc-empty">
              {classic
                ? t('session.create.sharedGames.noneDetailed', { stores: 'Steam and Epic' })
                : t('session.create.sharedGames.none')}
            </p>
          )}
        </>
      )}
      {classic && p.effective.length === 0 && (
        <label className="sc-field">
          <span className="sc-label">{t('session.create.soloGameLabel')}</span>
          <select value={p.gameId} onChange={(e) => p.onSoloChoose(e.target.value)}>
            <option value="">{t('common.select')}</option>
            {p.library.map((g) => (
              <option key={g.id} value={g.id}>
                {g.title}
              </option>
            ))}
          </select>
        </label>
      )}
      {classic && p.gameId !== '' && (
        <p className="sc-chosen">
          {p.gameId !== '' && !p.chosenTitle
            ? t('session.create.pickedOutsideShared')
            : `${t('session.create.gameBanner')}${p.chosenTitle}`}
        </p>
      )}
    </section>
  );
}
