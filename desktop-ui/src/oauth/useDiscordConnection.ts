import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback } from 'react';

import { api } from '../api';
import { qk } from '../query/keys';

export type DiscordStatus = { linked: boolean; [member: string]: unknown };

/** Whether the service offers Discord session invites at all. */
export async function fetchDiscordConfigured(): Promise<boolean> {
  return (await api.get<{ configured?: unknown }>('/discord/configured')).data?.configured === true;
}

/** The Discord state every Discord element reads; each shows itself only while `configured` is true. */
export function useDiscordConnection() {
  const qc = useQueryClient();
  const configuredQuery = useQuery({
    queryKey: qk.discord.configured,
    queryFn: fetchDiscordConfigured,
    staleTime: 60_000,
  });
  const configured = configuredQuery.data === true;
  const statusQuery = useQuery({
    queryKey: qk.discord.status,
    queryFn: async () => (await api.get<DiscordStatus>('/discord/status')).data,
    enabled: configured,
  });
  const refresh = useCallback(async () => {
    await Promise.all([
      qc.invalidateQueries({ queryKey: qk.discord.status }),
      qc.invalidateQueries({ queryKey: qk.discord.savedChannels }),
    ]);
  }, [qc]);
  return {
    configured,
    status: configured ? (statusQuery.data ?? null) : null,
    loading: configuredQuery.isLoading || (configured && statusQuery.isLoading),
    refresh,
  };
}
