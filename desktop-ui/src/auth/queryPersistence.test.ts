import { beforeEach, describe, expect, it } from 'vitest';

import { PERSISTED_QUERY_MAX_AGE_MS, loadPersistedQueryCache, savePersistedQueryCache } from './queryPersistence';

const NOW = Date.UTC(2026, 11, 16);

beforeEach(() => localStorage.clear());

describe('persisted query cache', () => {
  it('keeps one copy per user', () => {
    savePersistedQueryCache('a', { queries: ['a'] }, NOW);
    savePersistedQueryCache('b', { queries: ['b'] }, NOW);
    expect(loadPersistedQueryCache('a', NOW + 1000)).toEqual({ queries: ['a'] });
    expect(loadPersistedQueryCache('b', NOW + 1000)).toEqual({ queries: ['b'] });
  });

  it.each([
    ['seven days old', () => savePersistedQueryCache('a', {}, NOW - PERSISTED_QUERY_MAX_AGE_MS)],
    ['another format', () => localStorage.setItem('quillmar_query_cache:a', '{"format":99,"savedAt":1,"clientState":{}}')],
    ['not JSON', () => localStorage.setItem('quillmar_query_cache:a', '{')],
  ])('a copy that is %s is dropped', (_n, put) => {
    put();
    expect(loadPersistedQueryCache('a', NOW)).toBeNull();
    expect(localStorage.getItem('quillmar_query_cache:a')).toBeNull();
  });
});
