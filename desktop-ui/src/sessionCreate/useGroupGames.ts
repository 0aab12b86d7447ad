// Who plays and which game: the friends of the picker, the games the group shares (ordered
// for a shortlist), the user's own library, and the choices the steps make on the form.
import { useEffect, useMemo, type Dispatch, type SetStateAction } from 'react';

import { useFriendsParticipantPicker } from '../social/queries';
import type { CreateMode, SessionForm } from './form';
import { useLibraryGames, useSharedGames } from './queries';
import { keepShared, MIN_SHORTLIST, orderForShortlist, suggestionScore, toggleShortlist } from './shortlist';

// A shortlist tile at this score or above is marked "Suggested".
const SUGGESTED_SCORE = 5;

const toggled = (ids: string[], id: string) => (ids.includes(id) ? ids.filter((x) => x !== id) : [...ids, id]);

export function useGroupGames(mode: CreateMode, form: SessionForm, setForm: Dispatch<SetStateAction<SessionForm>>) {
  const classic = mode === 'classic';
  const picker = useFriendsParticipantPicker();
  const friends = useMemo(() => picker.data?.friends ?? [], [picker.data]);
  // The chosen friends who are still friends, in the order chosen.
  const effective = useMemo(
    () => form.participantUserIds.filter((id) => friends.some((f) => f.id === id)),
    [form.participantUserIds, friends],
  );
  const shared = useSharedGames(effective);
  const sharedRaw = useMemo(() => (effective.length > 0 ? (shared.data ?? []) : []), [effective.length, shared.data]);
  const players = effective.length + 1;
  const games = useMemo(() => (classic ? sharedRaw : orderForShortlist(sharedRaw, players)), [classic, sharedRaw, players]);
  const suggested = useMemo(
    () => new Set(classic ? [] : games.filter((g) => suggestionScore(g, players) >= SUGGESTED_SCORE).map((g) => g.id)),
    [classic, games, players],
  );
  const library = useLibraryGames(classic);
  const libraryGames = useMemo(() => library.data ?? [], [library.data]);

  // The shortlist keeps only games the group still shares; without friends nothing is shared.
  useEffect(() => {
    if (classic) return;
    const list = effective.length === 0 ? [] : shared.data;
    if (!list) return;
    setForm((f) => {
      const kept = keepShared(f.selectedGameIds, list);
      return kept === f.selectedGameIds ? f : { ...f, selectedGameIds: kept };
    });
  }, [classic, effective.length, shared.data, setForm]);

  const titleOf = (id: string) => games.find((g) => g.id === id)?.title ?? libraryGames.find((g) => g.id === id)?.title;
  const chosenId = classic ? form.gameId : (form.selectedGameIds[0] ?? '');
  const chosenTitle = chosenId ? titleOf(chosenId) : undefined;

  return {
    friends,
    friendsLoading: picker.isPending,
    effective,
    games,
    gamesLoading: effective.length > 0 && shared.isPending,
    /** The shared list for the check that the game is shared; null before it is known. */
    sharedGameIds: shared.data && effective.length > 0 ? shared.data.map((g) => g.id) : null,
    suggested,
    library: libraryGames,
    chosenTitle,
    gameReady: classic ? !!chosenTitle : form.selectedGameIds.length >= MIN_SHORTLIST && !!chosenTitle,
    toggleFriend: (id: string) => setForm((f) => ({ ...f, participantUserIds: toggled(f.participantUserIds, id) })),
    chooseGame: (game: { id: string; title: string }) =>
      setForm((f) =>
        f.gameId === game.id ? { ...f, gameId: '' } : { ...f, gameId: game.id, title: f.title.trim() === '' ? game.title : f.title },
      ),
    chooseSolo: (id: string) =>
      setForm((f) => ({ ...f, gameId: id, title: f.title.trim() === '' && id ? (titleOf(id) ?? '') : f.title })),
    toggleShortlist: (id: string) => setForm((f) => ({ ...f, selectedGameIds: toggleShortlist(f.selectedGameIds, id) })),
  };
}

export type GroupGames = ReturnType<typeof useGroupGames>;
