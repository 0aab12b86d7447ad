// The page's data through the shared query cache: friends, shared games, the library, the
// weekly activity and the Discord lists.
import { useQuery } from '@tanstack/react-query';

import { api } from '../api';
import { wholeLibraryQueryOptions } from '../library/queries';
import { qk } from '../query/keys';
import { fetchWeeklyActivity } from '../social/socialApi';
import type { SharedGame } from './shortlist';

const FIVE_MINUTES = 300_000;

export interface SavedChannel {
  id: string;
  guildId: string;
  channelId: string;
  guildName: string;
  channelName: string;
}
export interface DiscordGuild {
  id: string;
  name: string;
  botPresent: boolean;
}
export interface DiscordChannel {
  id: string;
  name: string;
}

export interface LibraryGame {
  id: string;
  title: string;
  coverUrl: string | null;
}

const list = <T>(data: unknown): T[] => (Array.isArray(data) ? (data as T[]) : []);

export function useSharedGames(effective: string[]) {
  const id = [...effective].sort().join(',');
  return useQuery({
    queryKey: qk.games.shared(id),
    queryFn: async () => list<SharedGame>((await api.post('/games/shared', { participantUserIds: effective })).data),
    enabled: effective.length > 0,
  });
}

/** The user's own library (its first page waits for the first replay of queued play time). */
export function useLibraryGames(enabled: boolean) {
  return useQuery({
    ...wholeLibraryQueryOptions(),
    enabled,
    select: (entries): LibraryGame[] =>
      list<{ gameId?: unknown; title?: unknown; coverUrl?: unknown }>(entries)
        .filter((e) => typeof e.gameId === 'string')
        .map((e) => ({
          id: e.gameId as string,
          title: typeof e.title === 'string' ? e.title : '',
          coverUrl: typeof e.coverUrl === 'string' ? e.coverUrl : null,
        }))
        .sort((a, b) => a.title.localeCompare(b.title, 'en')),
  });
}

export function useNewSessionActivity(viewerId: string, participantIds: string[]) {
  return useQuery({
    queryKey: qk.telemetry.weeklyActivityNewSession(viewerId, participantIds),
    queryFn: () => fetchWeeklyActivity([viewerId, ...participantIds]),
    enabled: viewerId !== '',
  });
}

const discordOptions = { staleTime: FIVE_MINUTES, refetchOnWindowFocus: false } as const;

export function useDiscordLists(enabled: boolean, guildId: string) {
  const saved = useQuery({
    queryKey: qk.discord.savedChannels,
    queryFn: async () => list<SavedChannel>((await api.get('/discord/saved-channels')).data),
    enabled,
    ...discordOptions,
  });
  const guilds = useQuery({
    queryKey: qk.discord.guilds,
    queryFn: async () => list<DiscordGuild>((await api.get('/discord/guilds')).data),
    enabled,
    ...discordOptions,
  });
  const channels = useQuery({
    queryKey: qk.discord.channels(guildId),
    queryFn: async () =>
      list<DiscordChannel>((await api.get(`/discord/guilds/${encodeURIComponent(guildId)}/channels`)).data),
    enabled: enabled && guildId !== '',
    ...discordOptions,
  });
  // A failed list shows as an empty select.
  return {
    saved: saved.data ?? [],
    guilds: guilds.data ?? [],
    channels: channels.data ?? [],
  };
}
