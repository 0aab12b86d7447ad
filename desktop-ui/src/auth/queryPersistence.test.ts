import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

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

describe('persisted query cache of a large library', () => {
  // Local storage that refuses a value longer than `limit` characters, as a full quota does.
  function storageOf(limit: number) {
    const setItem = Storage.prototype.setItem;
    return vi.spyOn(Storage.prototype, 'setItem').mockImplementation(function (this: Storage, key: string, value: string) {
      if (value.length > limit) throw new DOMException('full', 'QuotaExceededError');
      setItem.call(this, key, value);
    });
  }
  // Query data that counts how often it is written as JSON.
  function counted(text: string) {
    const data = { written: 0, toJSON: () => (data.written++, text) };
    return data;
  }
  const query = (name: string, data: unknown) => ({ queryKey: [name], queryHash: `["${name}"]`, state: { data, status: 'success' } });

  afterEach(() => vi.restoreAllMocks());

  it('stores what fits as one JSON text, as before', () => {
    const state = { mutations: [{ state: { data: { id: 1 } } }], queries: [query('library', [{ id: 'g' }]), query('none', undefined), 'odd'] };
    savePersistedQueryCache('a', state, NOW);
    expect(localStorage.getItem('quillmar_query_cache:a')).toBe(JSON.stringify({ format: 1, savedAt: NOW, clientState: state }));
  });

  it('keeps the queries that fit when one does not', () => {
    storageOf(10_000);
    const state = { mutations: [], queries: [query('library', 'x'.repeat(20_000)), query('friends', ['ana'])] };
    savePersistedQueryCache('a', state, NOW);
    expect(loadPersistedQueryCache('a', NOW)).toEqual({ mutations: [], queries: [query('friends', ['ana'])] });
  });

  it('writes unchanged data as JSON once, and data that did not fit is not tried again', () => {
    storageOf(10_000);
    const library = counted('x'.repeat(20_000));
    const friends = counted('ana');
    for (let second = 0; second < 3; second++) {
      savePersistedQueryCache('a', { mutations: [], queries: [query('library', library), query('friends', friends)] }, NOW + second);
    }
    expect([library.written, friends.written]).toEqual([1, 1]);
    expect(loadPersistedQueryCache('a', NOW + 3)).toEqual({ mutations: [], queries: [query('friends', 'ana')] });
  });
});
