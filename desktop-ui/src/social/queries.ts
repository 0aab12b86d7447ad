// The friends, sessions and weekly-activity data of the social screens, in the page's query cache
// under the shared keys, so that every change and every realtime event refreshes them by key.
import {
  infiniteQueryOptions,
  keepPreviousData,
  useInfiniteQuery,
  useQueries,
  useQuery,
  useQueryClient,
  type QueryClient,
} from '@tanstack/react-query';
import { useCallback, useEffect, useMemo, useState } from 'react';

import { qk } from '../query/keys';
import { useAnswerFailure } from './answerFailure';
import {
  LAUNCHER_SOCIAL_SESSIONS_LIMIT,
  SESSIONS_PAGE_SIZE,
  mergeApiSessionsForList,
  nextSessionsOffset,
  type Session,
} from '../sessions/sessionsModel';
import type { WeeklyActivity } from '../time/heatmapModel';
import {
  FRIENDS_PAGE_SIZE,
  LAUNCHER_SOCIAL_FRIENDS_LIMIT,
  getFriendsPickerPlaceholder,
  normalizeFriendsPayload,
  unionFriendsPayloads,
  type FriendsPayload,
} from './friendsModel';
import { fetchFriendsForPicker, fetchFriendsPage, fetchSessionsPage, fetchWeeklyActivity, sessionCalls } from './socialApi';

export const LIST_FRESH_MS = 300_000;
export const PICKER_FRESH_MS = 60_000;

export interface FriendsPageData {
  payload: FriendsPayload;
  total: number;
}

export interface SessionsPageData {
  offset: number;
  items: Session[];
  total: number;
}

/** The friends of the participant picker cached so far, joined with a payload another list got. */
export function seedParticipantPickerCache(client: QueryClient, payload: FriendsPayload): void {
  const key = qk.friends.participantPicker;
  const state = client.getQueryState<FriendsPayload>(key);
  const merged = unionFriendsPayloads([state?.data, payload]);
  if (merged.friends.length === 0) return;
  // A seed fills the picker for display; it must not pass for the picker's own full answer, so
  // the entry keeps its old age and still fetches every page.
  client.setQueryData(key, merged, { updatedAt: state?.dataUpdatedAt ?? 0 });
}

function cachedFirstFriendsPage(client: QueryClient): FriendsPayload | undefined {
  return client.getQueryData<FriendsPageData>(qk.friends.paginated(0, ''))?.payload;
}

export function pickerPlaceholderFromCache(client: QueryClient): FriendsPayload | undefined {
  return getFriendsPickerPlaceholder(
    client.getQueryData<FriendsPayload>(qk.friends.participantPicker),
    client.getQueryData<FriendsPageData>(qk.friends.socialPreview(LAUNCHER_SOCIAL_FRIENDS_LIMIT))?.payload,
    cachedFirstFriendsPage(client),
  );
}

export function participantPickerQueryOptions() {
  return { queryKey: qk.friends.participantPicker, queryFn: fetchFriendsForPicker, staleTime: PICKER_FRESH_MS };
}

/** Every friend for choosing participants; shows what other lists cached until its own answer. */
export function useFriendsParticipantPicker(enabled = true) {
  const client = useQueryClient();
  return useQuery({
    ...participantPickerQueryOptions(),
    enabled,
    placeholderData: () => pickerPlaceholderFromCache(client),
  });
}

/** For the launcher: fills the picker as soon as a user is signed in. */
export function prefetchParticipantPicker(client: QueryClient): Promise<void> {
  return client.prefetchQuery(participantPickerQueryOptions());
}

/**
 * The friends page list: pages of 30 under their own keys, joined in order. "Load more" asks for
 * the next page from the number of friends shown; a new search starts again from the first page.
 */
export function useFriendsList(search: string, enabled = true) {
  const client = useQueryClient();
  // The pages loaded so far belong to one search; a new search starts from the first page in the
  // same render, so no page of the old offsets is ever asked for the new text.
  const [loaded, setLoaded] = useState<{ search: string; offsets: number[] }>({ search, offsets: [0] });
  const offsets = loaded.search === search ? loaded.offsets : [0];
  const results = useQueries({
    queries: offsets.map((offset) => ({
      queryKey: qk.friends.paginated(offset, search),
      queryFn: (): Promise<FriendsPageData> => fetchFriendsPage(offset, FRIENDS_PAGE_SIZE, search || undefined),
      staleTime: LIST_FRESH_MS,
      refetchOnWindowFocus: true,
      retry: false,
      enabled,
    })),
  });
  const pages = results.map((r) => r.data).filter((d): d is FriendsPageData => !!d);
  const first = pages[0]?.payload;
  const payload = useMemo(
    () =>
      first
        ? normalizeFriendsPayload({
            friends: pages.flatMap((p) => p.payload.friends),
            pendingIncoming: first.pendingIncoming,
            pendingOutgoing: first.pendingOutgoing,
          })
        : undefined,
    // The pages array is new on every render; its contents are what matter.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [results.map((r) => r.dataUpdatedAt).join(','), first],
  );
  const seedKey = search === '' ? results.map((r) => r.dataUpdatedAt).join(',') : '';
  useEffect(() => {
    // Every page of the unfiltered list fills the picker, also one the launcher warm-up fetched.
    if (search !== '') return;
    for (const page of pages) seedParticipantPickerCache(client, page.payload);
    // The pages change exactly when their answer times do.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [client, seedKey]);
  const total = pages.length > 0 ? pages[pages.length - 1].total : 0;
  const shown = payload?.friends.length ?? 0;
  const fetchingMore = results.length > 1 && results[results.length - 1].isPending;
  const loadMore = useCallback(() => {
    setLoaded((state) => {
      const list = state.search === search ? state.offsets : [0];
      return { search, offsets: list.includes(shown) ? list : [...list, shown] };
    });
  }, [search, shown]);
  return {
    payload,
    total,
    loading: results[0]?.isPending ?? true,
    error: results[0]?.error ?? null,
    fetchingMore,
    hasMore: !!payload && shown < total,
    loadMore,
  };
}

/** The sessions page timeline's key and pages; the launcher warm-up fills its first page. */
export function sessionsTimelineQuery(userId: string, search: string) {
  return infiniteQueryOptions({
    queryKey: qk.sessions.timeline(userId, search),
    initialPageParam: 0,
    queryFn: async ({ pageParam }): Promise<SessionsPageData> => {
      const { items, total } = await fetchSessionsPage({ offset: pageParam, limit: SESSIONS_PAGE_SIZE, search });
      return { offset: pageParam, items, total };
    },
    getNextPageParam: (last: SessionsPageData) => nextSessionsOffset({ offset: last.offset, length: last.items.length }, last.total) ?? undefined,
  });
}

/** The sessions page timeline: pages of 20 under one key, joined and put in list order. */
export function useSessionsTimeline(userId: string, search: string) {
  const query = useInfiniteQuery({
    ...sessionsTimelineQuery(userId, search),
    staleTime: LIST_FRESH_MS,
    refetchOnWindowFocus: true,
    placeholderData: keepPreviousData,
    retry: false,
  });
  const pages = query.data?.pages;
  const sessions = useMemo(() => mergeApiSessionsForList((pages ?? []).flatMap((p) => p.items)), [pages]);
  const total = pages && pages.length > 0 ? pages[pages.length - 1].total : 0;
  return { query, sessions, total };
}

/** The launcher's preview of friends (first 50) and sessions (first 200), for the rail and dock. */
export function useSocialPreview(userId: string | null) {
  const client = useQueryClient();
  const friends = useQuery({
    queryKey: qk.friends.socialPreview(LAUNCHER_SOCIAL_FRIENDS_LIMIT),
    queryFn: (): Promise<FriendsPageData> => fetchFriendsPage(0, LAUNCHER_SOCIAL_FRIENDS_LIMIT),
    enabled: !!userId,
    staleTime: LIST_FRESH_MS,
  });
  const sessions = useQuery({
    queryKey: qk.sessions.socialPreview(userId ?? '', LAUNCHER_SOCIAL_SESSIONS_LIMIT),
    queryFn: () => fetchSessionsPage({ offset: 0, limit: LAUNCHER_SOCIAL_SESSIONS_LIMIT }),
    enabled: !!userId,
    staleTime: LIST_FRESH_MS,
  });
  const payload = friends.data?.payload;
  // Seeded on every answer, also one the launcher warm-up fetched.
  useEffect(() => {
    if (payload) seedParticipantPickerCache(client, payload);
  }, [client, payload]);
  const items = sessions.data?.items;
  const merged = useMemo(() => mergeApiSessionsForList(items ?? []), [items]);
  return {
    friends: payload,
    sessions: merged,
    pending: !!userId && (friends.isPending || sessions.isPending),
  };
}

export function useWeeklyActivity(key: readonly unknown[], userIds: string[], options: { enabled?: boolean; staleTime?: number } = {}) {
  return useQuery<WeeklyActivity>({
    queryKey: key,
    queryFn: () => fetchWeeklyActivity(userIds),
    enabled: options.enabled ?? true,
    staleTime: options.staleTime,
    retry: false,
  });
}

export function useInvalidate() {
  const client = useQueryClient();
  return useCallback((key: readonly unknown[]) => void client.invalidateQueries({ queryKey: key }), [client]);
}

/**
 * Session answers: each one that succeeds refetches every sessions list; one that fails leaves
 * the lists as they are and says why where it was given (`failure` of the session).
 */
export function useSessionParticipationMutations() {
  const invalidate = useInvalidate();
  const [pending, setPending] = useState<string | null>(null);
  const failed = useAnswerFailure();
  const { note, clear } = failed;
  const run = useCallback(
    async (id: string, call: () => Promise<unknown>): Promise<boolean> => {
      setPending(id);
      clear();
      try {
        await call();
        invalidate(qk.sessions.root);
        return true;
      } catch (e) {
        note(id, e);
        return false;
      } finally {
        setPending(null);
      }
    },
    [invalidate, note, clear],
  );
  return {
    pending,
    failure: failed.textFor,
    respond: (id: string, status: 'ACCEPTED' | 'DECLINED') => run(id, () => sessionCalls.respond(id, status)),
    joinOpen: (id: string) => run(id, () => sessionCalls.joinOpen(id)),
    castVote: (id: string, gameId: string) => run(id, () => sessionCalls.vote(id, gameId)),
    inviteParticipants: (id: string, userIds: string[]) => run(id, () => sessionCalls.invite(id, userIds)),
    leaveSession: (id: string) => run(id, () => sessionCalls.leave(id)),
  };
}

export type SessionMutations = ReturnType<typeof useSessionParticipationMutations>;
