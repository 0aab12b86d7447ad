// The game step: shared games of the group as tiles (one pick, or a shortlist of up to five),
// and, when planning solo, a select over the user's own library.
import type { ReactNode } from 'react';

import { Field } from '../components/Field';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/common';
import '../i18n/texts/session.create';
import { useGameDtoCoverArtwork } from '../library/queries';
import { LibraryArtworkImage } from '../library/screens/ArtworkImage';
import type { CreateMode, SessionForm } from './form';
import { SESSION_FIELD } from './fields';
import { MAX_SHORTLIST, type SharedGame } from './shortlist';
import { StepCard } from './StepCard';
import type { GroupGames } from './useGroupGames';
import './GameStep.css';

// Accessible names of a classic tile; the text table has no entry for them.
const SELECT_PREFIX = 'Select ';
const DESELECT_PREFIX = 'Deselect ';
const THIS_GAME = 'This game';

function GameCover({ game }: { game: SharedGame }) {
  const art = useGameDtoCoverArtwork(game);
  return <LibraryArtworkImage className="sc-tile-cover" remote={art.coverRemote} local={art.coverLocal} alt="" />;
}

/** A shared game as a toggle: its cover, the badges given, its title and genre. */
function GameTile({
  game,
  chosen,
  full = false,
  label,
  onClick,
  children,
}: {
  game: SharedGame;
  chosen: boolean;
  /** The shortlist has no room for it. */
  full?: boolean;
  label: string;
  onClick: () => void;
  children: ReactNode;
}) {
  return (
    <li>
      <button
        type="button"
        className={`sc-tile${chosen ? ' sc-tile-on' : ''}${full ? ' sc-tile-full' : ''}`}
        aria-pressed={chosen}
        aria-label={label}
        onClick={onClick}
      >
        <GameCover game={game} />
        {children}
        <span className="sc-tile-title">{game.title}</span>
        <span className="sc-tile-genre">{game.genre ?? ''}</span>
      </button>
    </li>
  );
}

export function GameStep({
  mode,
  form,
  group,
}: {
  mode: CreateMode;
  form: Pick<SessionForm, 'gameId' | 'selectedGameIds'>;
  group: GroupGames;
}) {
  const { t } = useTranslation();
  const classic = mode === 'classic';
  const sharedIds = new Set(group.games.map((g) => g.id));
  const outside = classic && form.gameId !== '' && !group.gamesLoading && group.games.length > 0 && !sharedIds.has(form.gameId);
  const outsideTitle = group.library.find((g) => g.id === form.gameId)?.title || THIS_GAME;

  let count: string;
  if (!classic) {
    count = group.gamesLoading
      ? t('common.loading')
      : t('session.create.game.shortlistProgress', { selected: form.selectedGameIds.length });
  } else if (group.gamesLoading) {
    count = t('session.create.game.loadingSharedGames');
  } else if (group.effective.length === 1) {
    count = t('session.create.game.sharedWithOneFriend', { total: group.games.length });
  } else {
    count = t('session.create.game.sharedWithAllFriends', { count: group.effective.length, total: group.games.length });
  }

  return (
    <StepCard
      id="sc-step-game"
      title={t(classic ? 'session.create.steps.gameTitle' : 'session.create.steps.gameShortlistTitle')}
      hint={
        group.effective.length === 0
          ? t(classic ? 'session.create.game.classicOptionalFriendsHint' : 'session.create.game.shortlistSelectFriendsHint')
          : undefined
      }
    >
      {group.effective.length > 0 && (
        <>
          {outside && (
            <p className="sc-notice" role="note">
              {t('session.create.game.pickedOutsideBody', { title: outsideTitle })}
            </p>
          )}
          <p className="sc-count" aria-live="polite">
            {count}
          </p>
          {group.games.length > 0 && (
            <ul className="sc-game-grid">
              {group.games.map((g) => {
                if (classic) {
                  const chosen = form.gameId === g.id;
                  return (
                    <GameTile
                      key={g.id}
                      game={g}
                      chosen={chosen}
                      label={`${chosen ? DESELECT_PREFIX : SELECT_PREFIX}${g.title}`}
                      onClick={() => group.chooseGame(g)}
                    >
                      {chosen && <span className="sc-badge sc-badge-on">{t('session.create.selectedGame', { title: g.title })}</span>}
                    </GameTile>
                  );
                }
                const index = form.selectedGameIds.indexOf(g.id);
                const chosen = index >= 0;
                return (
                  <GameTile
                    key={g.id}
                    game={g}
                    chosen={chosen}
                    full={!chosen && form.selectedGameIds.length >= MAX_SHORTLIST}
                    label={t(chosen ? 'session.create.picker.shortlistRemoveAria' : 'session.create.picker.shortlistAddAria', { title: g.title })}
                    onClick={() => group.toggleShortlist(g.id)}
                  >
                    <span className="sc-badges">
                      {chosen && <span className="sc-badge sc-badge-on">{t('session.create.picker.shortlistBadge')}</span>}
                      {index === 0 && <span className="sc-badge">{t('session.create.picker.defaultTitleBadge')}</span>}
                      {!chosen && group.suggested.has(g.id) && (
                        <span className="sc-badge sc-badge-suggested">{t('session.create.picker.suggestedBadge')}</span>
                      )}
                    </span>
                  </GameTile>
                );
              })}
            </ul>
          )}
          {!group.gamesLoading && group.games.length === 0 && (
            <p className="sc-empty">
              {classic
                ? t('session.create.sharedGames.noneDetailed', { stores: 'Steam and Epic' })
                : t('session.create.sharedGames.none')}
            </p>
          )}
        </>
      )}
      {classic && group.effective.length === 0 && (
        <Field classes={SESSION_FIELD} label={t('session.create.soloGameLabel')}>
          <select value={form.gameId} onChange={(e) => group.chooseSolo(e.target.value)}>
            <option value="">{t('common.select')}</option>
            {group.library.map((g) => (
              <option key={g.id} value={g.id}>
                {g.title}
              </option>
            ))}
          </select>
        </Field>
      )}
      {classic && form.gameId !== '' && (
        <p className="sc-chosen">
          {form.gameId !== '' && !group.chosenTitle
            ? t('session.create.pickedOutsideShared')
            : `${t('session.create.gameBanner')}${group.chosenTitle}`}
        </p>
      )}
    </StepCard>
  );
}
