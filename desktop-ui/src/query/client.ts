// The page's one query client. Module state: `pageClient`, made by createPageQueryClient, which the
// page's providers (app/Providers.tsx) call once per page.
import { QueryClient } from '@tanstack/react-query';

/** Unused queries stay cached for a week; the per-user offline copy refills a fresh page. */
export const QUERY_GC_TIME_MS = 604_800_000;

let pageClient: QueryClient | null = null;

export function createPageQueryClient(): QueryClient {
  pageClient = new QueryClient({ defaultOptions: { queries: { gcTime: QUERY_GC_TIME_MS } } });
  return pageClient;
}

/** The page's query cache, for code started outside the component tree (the launcher warm-up). */
export function getPageQueryClient(): QueryClient | null {
  return pageClient;
}

/**
 * The part of the query cache that the library and play-session code changes: small enough for a
 * test to hand in a plain object instead of a whole query client.
 */
export interface QueryClientLike {
  invalidateQueries(filters: { queryKey: readonly unknown[] }): unknown;
  setQueriesData?(filters: { queryKey: readonly unknown[] }, updater: (old: unknown) => unknown): unknown;
}
