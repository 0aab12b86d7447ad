// The per-user copy of the page's query cache in local storage, so a new page shows the last
// lists at once. A copy older than seven days, of another format or unreadable is dropped.
import { readKey, removeKey, writeKey } from './storage';
import { queryCacheStorageKey } from './userCache';

export const PERSISTED_QUERY_MAX_AGE_MS = 604_800_000;
const FORMAT = 1;

interface Persisted {
  format: number;
  savedAt: number;
  clientState: unknown;
}

// The JSON of a query's data while it stays the same object (the query cache keeps the object of
// unchanged data), and the data that did not fit into local storage: a large library is written
// as JSON once, not every second the cache changes, and is not offered to the storage again.
const dataJson = new WeakMap<object, string>();
const unfit = new WeakSet<object>();
// Stands in for a part written on its own while the rest goes through JSON.stringify.
const MARK = '\u0000qm-persisted-part\u0000';
const MARK_JSON = JSON.stringify(MARK);

interface QueryPart {
  data: unknown;
  text: string;
}

function isObject(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null;
}

function jsonOfData(data: unknown): string | undefined {
  if (!isObject(data)) return JSON.stringify(data);
  let text = dataJson.get(data);
  if (text === undefined) {
    text = JSON.stringify(data);
    dataJson.set(data, text);
  }
  return text;
}

// The same text as JSON.stringify(query), with the data's part taken from the memo.
function jsonOfQuery(query: unknown): QueryPart {
  const state = isObject(query) ? query.state : undefined;
  if (!isObject(query) || !isObject(state) || !('data' in state)) return { data: undefined, text: JSON.stringify(query) };
  const data = jsonOfData(state.data);
  if (data === undefined) return { data: state.data, text: JSON.stringify(query) };
  const text = JSON.stringify({ ...query, state: { ...state, data: MARK } }).replace(MARK_JSON, () => data);
  return { data: state.data, text };
}

export function savePersistedQueryCache(userId: string, clientState: unknown, now = Date.now()): void {
  const key = queryCacheStorageKey(userId);
  try {
    const queries = isObject(clientState) ? clientState.queries : undefined;
    if (!isObject(clientState) || !Array.isArray(queries)) {
      const value: Persisted = { format: FORMAT, savedAt: now, clientState };
      writeKey(key, JSON.stringify(value));
      return;
    }
    const parts = queries
      .filter((q) => !(isObject(q) && isObject(q.state) && isObject(q.state.data) && unfit.has(q.state.data)))
      .map(jsonOfQuery);
    const value: Persisted = { format: FORMAT, savedAt: now, clientState: { ...clientState, queries: MARK } };
    const frame = JSON.stringify(value);
    // What does not fit is left out, the largest first, and the rest is kept.
    for (;;) {
      const text = frame.replace(MARK_JSON, () => `[${parts.map((p) => p.text).join(',')}]`);
      if (writeKey(key, text) || parts.length === 0) return;
      let largest = 0;
      parts.forEach((p, i) => {
        if (p.text.length > parts[largest].text.length) largest = i;
      });
      const [dropped] = parts.splice(largest, 1);
      if (isObject(dropped.data)) unfit.add(dropped.data);
    }
  } catch {
    // A cache that cannot be written as JSON is not kept.
  }
}

export function loadPersistedQueryCache(userId: string, now = Date.now()): unknown | null {
  const key = queryCacheStorageKey(userId);
  const raw = readKey(key);
  if (raw === null) return null;
  try {
    const value = JSON.parse(raw) as Partial<Persisted> | null;
    if (value && value.format === FORMAT && typeof value.savedAt === 'number' && now - value.savedAt < PERSISTED_QUERY_MAX_AGE_MS) {
      return value.clientState ?? null;
    }
  } catch {
    // Unreadable: dropped below.
  }
  removeKey(key);
  return null;
}
