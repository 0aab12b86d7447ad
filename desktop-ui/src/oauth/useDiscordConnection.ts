import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback } from 'react';

import { api } from '../api';

export type DiscordStatus = { linked: boolean; [member: string]: unknown };

const CONFIGURED_KEY = ['discord', 'configured'] as const;
const STATUS_KEY = ['discord', 'status'] as const;
const SAVED_CHANNELS_KEY = ['discord', 'saved-channels'] as const;

/** The Discord state every Discord element reads; each shows itself only while `configured` is true. */
export function useDiscordConnection() {
  const qc = useQueryClient();
  const configuredQuery = useQuery({
    queryKey: CONFIGURED_KEY,
    queryFn: async () => (await api.get<{ configured?: unknown }>('/discord/configured')).data?.configured === true,
    staleTime: 60_000,
  });
  const configured = configuredQuery.data === true;
  const statusQuery = useQuery({
    queryKey: STATUS_KEY,
    queryFn: async () => (await api.get<DiscordStatus>('/discord/status')).data,
    enabled: configured,
  });
  const refresh = useCallback(async () => {
    await Promise.all([
      qc.invalidateQueries({ queryKey: STATUS_KEY }),
      qc.invalidateQueries({ queryKey: SAVED_CHANNELS_KEY }),
    ]);
  }, [qc]);
  return {
    configured,
    status: configured ? (statusQuery.data ?? null) : null,
    loading: configuredQuery.isLoading || (configured && statusQuery.isLoading),
    refresh,
  };
}
