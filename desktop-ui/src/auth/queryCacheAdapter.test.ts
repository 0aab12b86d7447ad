import { QueryClient, type DehydratedState } from '@tanstack/react-query';
import { expect, it } from 'vitest';

import { qk } from '../query/keys';
import { authQueryCacheOf } from './queryCacheAdapter';

it("the page's persisted copy holds its lists but not the offline seed, the shell's own copy", () => {
  const client = new QueryClient();
  client.setQueryData(qk.games.offlineSeed, [{ userGameId: 'ug-1' }]);
  client.setQueryData(qk.games.root, [{ userGameId: 'ug-1' }]);
  client.setQueryData(qk.friends.paginated(0, ''), { friends: [] });
  const state = authQueryCacheOf(client).snapshot!() as DehydratedState;
  expect(state.queries.map((q) => q.queryKey)).toEqual([qk.games.root, qk.friends.paginated(0, '')]);
});
