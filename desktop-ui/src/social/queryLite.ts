// A minimal keyed cache that the session-creation screen still reads: entries addressed by key
// arrays, and invalidating a root key refetches every mounted entry below it. The friends and
// sessions screens live in the page's query cache, so an invalidation here reaches that too.
import { useCallback, useEffect, useRef, useState } from 'react';

import { getPageQueryClient } from '../query/client';

export type QueryKey = readonly unknown[];

interface Entry {
  data?: unknown;
  error?: unknown;
  fetchedAt: number;
  promise?: Promise<unknown>;
}

const entries = new Map<string, Entry>();
const listeners = new Map<string, Set<() => void>>();
const keyText = (key: QueryKey) => JSON.stringify(key);

function startsWith(key: QueryKey, root: QueryKey): boolean {
  return root.every((part, i) => JSON.stringify(part) === JSON.stringify(key[i]));
}

export function invalidateQueries(root: QueryKey): void {
  void getPageQueryClient()?.invalidateQueries({ queryKey: root });
  for (const [text, set] of listeners) {
    if (!startsWith(JSON.parse(text) as QueryKey, root)) continue;
    const entry = entries.get(text);
    if (entry) entry.fetchedAt = 0;
    for (const listener of set) listener();
  }
  for (const [text, entry] of entries) if (startsWith(JSON.parse(text) as QueryKey, root)) entry.fetchedAt = 0;
}

export function getQueryData<T>(key: QueryKey): T | undefined {
  return entries.get(keyText(key))?.data as T | undefined;
}

export function setQueryData(key: QueryKey, data: unknown): void {
  const text = keyText(key);
  entries.set(text, { ...(entries.get(text) ?? {}), data, error: undefined, fetchedAt: Date.now() });
  for (const listener of listeners.get(text) ?? []) listener();
}

export function clearQueriesForTest(): void {
  entries.clear();
  listeners.clear();
}

export interface LiteQuery<T> {
  data: T | undefined;
  error: unknown;
  loading: boolean;
  refetch(): void;
}

export function useLiteQuery<T>(
  key: QueryKey,
  fetcher: () => Promise<T>,
  options: { enabled?: boolean; staleMs?: number } = {},
): LiteQuery<T> {
  const { enabled = true, staleMs = 0 } = options;
  const text = keyText(key);
  const fetcherRef = useRef(fetcher);
  fetcherRef.current = fetcher;
  const [, setTick] = useState(0);
  const rerender = useCallback(() => setTick((n) => n + 1), []);

  const run = useCallback(() => {
    const entry = entries.get(text) ?? { fetchedAt: 0 };
    entries.set(text, entry);
    const promise = fetcherRef.current();
    entry.promise = promise;
    rerender();
    promise.then(
      (data) => {
        if (entry.promise !== promise) return;
        entry.data = data;
        entry.error = undefined;
        entry.fetchedAt = Date.now();
        entry.promise = undefined;
        for (const listener of listeners.get(text) ?? []) listener();
      },
      (error: unknown) => {
        if (entry.promise !== promise) return;
        entry.error = error;
        entry.fetchedAt = Date.now();
        entry.promise = undefined;
        for (const listener of listeners.get(text) ?? []) listener();
      },
    );
  }, [text, rerender]);

  useEffect(() => {
    if (!enabled) return;
    const onChange = () => {
      const entry = entries.get(text);
      if (entry && entry.fetchedAt === 0 && !entry.promise) run();
      else rerender();
    };
    const set = listeners.get(text) ?? new Set();
    set.add(onChange);
    listeners.set(text, set);
    const entry = entries.get(text);
    if (!entry || (!entry.promise && Date.now() - entry.fetchedAt >= staleMs) || entry.fetchedAt === 0) {
      if (!entry?.promise) run();
    }
    return () => {
      set.delete(onChange);
      if (set.size === 0) listeners.delete(text);
    };
  }, [text, enabled, staleMs, run, rerender]);

  const entry = entries.get(text);
  return {
    data: entry?.data as T | undefined,
    error: entry?.promise ? undefined : entry?.error,
    loading: enabled && !!entry?.promise && entry.data === undefined,
    refetch: run,
  };
}
