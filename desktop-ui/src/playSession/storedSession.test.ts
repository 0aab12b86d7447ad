import { describe, expect, it } from 'vitest';

import { decodeSessionRecord, encodeSessionRecord, type StoredSessionRecord } from './storedSession';

const record: StoredSessionRecord = {
  detail: { userGameId: 'ug-1', gameTitle: 'Hollow Pines', source: 'LOCAL', pid: 100, watchExePath: 'C:\\g\\game.exe' },
  sessionId: 'ps-1',
  offlineStartedAt: null,
  startedAt: Date.UTC(2026, 0, 5, 18),
  savedAt: 93_000,
  watch: { launchedAt: 0, seen: true, lastSeenAt: 93_000, knownExePaths: ['c:\\g\\game.exe'], knownPids: [100, 101] },
};
const text = (changes: Record<string, unknown>) => JSON.stringify({ ...JSON.parse(encodeSessionRecord(record)), ...changes });

describe('the stored session text', () => {
  it('reads back as it was written, also without a watch or started offline', () => {
    for (const r of [record, { ...record, watch: null }, { ...record, sessionId: null, offlineStartedAt: '2026-01-05T18:00:00.000Z' }]) {
      expect(decodeSessionRecord(encodeSessionRecord(r))).toEqual(r);
    }
  });

  it.each<[string, string]>([
    ['not JSON', 'qm{'],
    ['not an object', '"ps-1"'],
    ['another version', text({ version: 2 })],
    ['both a service id and an offline start', text({ offlineStartedAt: '2026-01-05T18:00:00.000Z' })],
    ['neither', text({ sessionId: null })],
    ['an offline start that is no time', text({ sessionId: null, offlineStartedAt: 'soon' })],
    ['a start that is no number', text({ startedAt: '1767636000000' })],
    ['a watch without its start', text({ watch: { seen: true, lastSeenAt: null } })],
    ['a launch without its game', text({ detail: { source: 'LOCAL', pid: null, watchExePath: null } })],
  ])('is refused when it holds %s', (_n, stored) => expect(decodeSessionRecord(stored)).toBeNull());
});
