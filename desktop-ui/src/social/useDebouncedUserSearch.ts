import { useEffect, useState } from 'react';

import { useDebounced } from '../components/useDebounced';
import { SEARCH_DEBOUNCE_MS } from './friendsModel';

export interface UserSearchState<T> {
  results: T[];
  loading: boolean;
}

/**
 * Searches once the trimmed text holds 2 characters and has rested for 300 ms. An answer for an
 * older text is dropped, and a failed search shows no results.
 */
export function useDebouncedUserSearch<T>(text: string, search: (query: string) => Promise<T[]>): UserSearchState<T> {
  const query = text.trim();
  const settled = useDebounced(query, SEARCH_DEBOUNCE_MS);
  const [state, setState] = useState<UserSearchState<T>>({ results: [], loading: false });

  useEffect(() => {
    if (query.length < 2) {
      setState({ results: [], loading: false });
      return;
    }
    if (settled !== query) return; // still typing
    let current = true;
    setState((previous) => ({ ...previous, loading: true }));
    search(query).then(
      (results) => current && setState({ results, loading: false }),
      () => current && setState({ results: [], loading: false }),
    );
    return () => {
      current = false;
    };
    // The search function is a stable service call; only the text restarts the wait.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [query, settled]);

  return state;
}
