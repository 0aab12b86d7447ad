import { QueryClient } from '@tanstack/react-query';

/** Unused queries stay cached for a week; the per-user offline copy refills a fresh page. */
export const QUERY_GC_TIME_MS = 604_800_000;

export function createPageQueryClient(): QueryClient {
  return new QueryClient({ defaultOptions: { queries: { gcTime: QUERY_GC_TIME_MS } } });
}
