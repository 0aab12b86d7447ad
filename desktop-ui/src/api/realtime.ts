// The realtime stream's wire side: its URL, the message check and the reconnection rule. The
// listener that keeps the stream open uses these.
import { getApiBaseUrl } from './client';

export const REALTIME_MAX_RECONNECT_ATTEMPTS = 12;

export interface RealtimeMessage {
  id: string;
  event: string;
  channel: string;
  data: unknown;
}

export function userRealtimeChannel(userId: string): string {
  return `user-${userId}`;
}

/** `lastAckId` is the id of the last handled message; without one, the stream starts from now. */
export function buildRealtimeStreamUrl(accessToken: string, userId: string, lastAckId: string | null, nowMs = Date.now()): string {
  const channel = userRealtimeChannel(userId);
  const q = new URLSearchParams();
  q.set('access_token', accessToken);
  q.set('channel', channel);
  q.set(`last_ack_${channel}`, lastAckId ?? String(nowMs));
  return `${getApiBaseUrl().replace(/\/+$/, '')}/realtime/stream?${q.toString()}`;
}

/** A message of our channel, or null for anything else (unparsable, incomplete, other channel). */
export function parseRealtimeMessage(text: string, channel: string): RealtimeMessage | null {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (!value || typeof value !== 'object' || Array.isArray(value)) return null;
  const m = value as Record<string, unknown>;
  if (typeof m.id !== 'string' || typeof m.event !== 'string' || typeof m.channel !== 'string') return null;
  if (m.channel !== channel) return null;
  return { id: m.id, event: m.event, channel: m.channel, data: m.data };
}

/** Delay before reconnection attempt `attempt` (1-based); null once the attempts are used up. */
export function realtimeReconnectDelayMs(attempt: number): number | null {
  if (attempt < 1 || attempt > REALTIME_MAX_RECONNECT_ATTEMPTS) return null;
  return Math.min(1000 * attempt, 15_000);
}
