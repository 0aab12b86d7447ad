import { describe, expect, it } from 'vitest';

import { buildRealtimeStreamUrl, parseRealtimeMessage, realtimeReconnectDelayMs } from './realtime';

describe('realtime stream wire', () => {
  it('carries the token, the channel and the last handled id (or now) in its query', () => {
    const first = new URL(buildRealtimeStreamUrl('tok', 'u1', null, 1234));
    expect(first.pathname).toBe('/realtime/stream');
    expect(Object.fromEntries(first.searchParams)).toEqual({ access_token: 'tok', channel: 'user-u1', 'last_ack_user-u1': '1234' });
    expect(new URL(buildRealtimeStreamUrl('tok', 'u1', 'm-9')).searchParams.get('last_ack_user-u1')).toBe('m-9');
  });

  it.each([
    ['a message of our channel', '{"id":"1","event":"quillmar.friend","channel":"user-u1","data":{"a":1}}', true],
    ['another channel', '{"id":"1","event":"quillmar.friend","channel":"user-u2"}', false],
    ['a missing id', '{"event":"quillmar.friend","channel":"user-u1"}', false],
    ['a numeric id', '{"id":1,"event":"quillmar.friend","channel":"user-u1"}', false],
    ['not JSON', 'ping', false],
  ])('%s', (_n, text, kept) => {
    expect(parseRealtimeMessage(text, 'user-u1') !== null).toBe(kept);
  });

  it('reconnects after 1, 2, 3 … seconds and gives up after 12 attempts', () => {
    expect([1, 2, 3, 12, 13].map(realtimeReconnectDelayMs)).toEqual([1000, 2000, 3000, 12_000, null]);
  });
});
