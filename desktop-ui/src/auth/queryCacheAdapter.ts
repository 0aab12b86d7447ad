// The page's TanStack query client as the sign-in state needs it.
import { defaultShouldDehydrateQuery, dehydrate, hashKey, hydrate, type DehydratedState, type QueryClient } from '@tanstack/react-query';

import { qk } from '../query/keys';
import type { AuthQueryCache } from './authTypes';

// The offline seed is the shell's own copy of the library, read anew by every page; written into
// the persisted copy it would only cost the megabytes of a large library each time.
const OFFLINE_SEED = hashKey(qk.games.offlineSeed);

export function authQueryCacheOf(client: QueryClient): AuthQueryCache {
  return {
    invalidateQueries: (filter) => client.invalidateQueries(filter),
    clear: () => client.clear(),
    snapshot: () => dehydrate(client, { shouldDehydrateQuery: (q) => q.queryHash !== OFFLINE_SEED && defaultShouldDehydrateQuery(q) }),
    restore: (state) => hydrate(client, state as DehydratedState),
    subscribe: (listener) => client.getQueryCache().subscribe(() => listener()),
  };
}
