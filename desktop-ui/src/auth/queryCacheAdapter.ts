// The page's TanStack query client as the sign-in state needs it.
import { dehydrate, hydrate, type DehydratedState, type QueryClient } from '@tanstack/react-query';

import type { AuthQueryCache } from './authTypes';

export function authQueryCacheOf(client: QueryClient): AuthQueryCache {
  return {
    invalidateQueries: (filter) => client.invalidateQueries(filter),
    clear: () => client.clear(),
    snapshot: () => dehydrate(client),
    restore: (state) => hydrate(client, state as DehydratedState),
    subscribe: (listener) => client.getQueryCache().subscribe(() => listener()),
  };
}
