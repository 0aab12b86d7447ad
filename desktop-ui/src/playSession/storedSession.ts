// The open play session as the shell keeps it for its user (the text is the page's own): what a
// later page needs to go on with the session, or to end it at the last time the game was seen.
// Times named "session time" are milliseconds on a monotonic clock since the session's start,
// whose wall time is taken once: a wall clock moved during the session moves none of them.
import type { LaunchedEventDetail } from '../library/types';

export interface StoredWatch {
  /** Session time at which the watch started. */
  launchedAt: number;
  seen: boolean;
  /** Session time at which the game was last seen running; null: never. */
  lastSeenAt: number | null;
  knownExePaths: string[];
  knownPids: number[];
}

export interface StoredSessionRecord {
  detail: LaunchedEventDetail;
  /** The service's id of the session; null when it was started offline. */
  sessionId: string | null;
  /** The start time queued for an offline-started session (ISO text). */
  offlineStartedAt: string | null;
  /** Wall time of the session's start, Unix ms. */
  startedAt: number;
  /** Session time of this save. */
  savedAt: number;
  /** The process watch, when the session has one. */
  watch: StoredWatch | null;
}

const VERSION = 1;

const isText = (v: unknown): v is string => typeof v === 'string';
const isTextOrNull = (v: unknown) => v === null || isText(v);
const isTime = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

/** The launch detail of a stored text, or null when it is not one. */
export function readLaunchDetail(v: unknown): LaunchedEventDetail | null {
  const d = (v && typeof v === 'object' ? v : {}) as Record<string, unknown>;
  if (!isText(d.userGameId) || !isText(d.source) || !isTextOrNull(d.watchExePath)) return null;
  if (d.pid !== null && !Number.isSafeInteger(d.pid)) return null;
  return {
    userGameId: d.userGameId,
    gameTitle: isText(d.gameTitle) ? d.gameTitle : '',
    source: d.source,
    pid: d.pid as number | null,
    watchExePath: d.watchExePath as string | null,
  };
}

export const readTexts = (v: unknown): string[] => (Array.isArray(v) ? v.filter(isText) : []);
export const readPids = (v: unknown): number[] => (Array.isArray(v) ? v.filter((p): p is number => Number.isSafeInteger(p)) : []);

export function encodeSessionRecord(record: StoredSessionRecord): string {
  return JSON.stringify({ version: VERSION, ...record });
}

function readWatch(v: unknown): StoredWatch | null | undefined {
  if (v === null) return null;
  const w = (v && typeof v === 'object' ? v : {}) as Record<string, unknown>;
  if (!isTime(w.launchedAt) || typeof w.seen !== 'boolean' || !(w.lastSeenAt === null || isTime(w.lastSeenAt))) return undefined;
  return { launchedAt: w.launchedAt, seen: w.seen, lastSeenAt: w.lastSeenAt, knownExePaths: readTexts(w.knownExePaths), knownPids: readPids(w.knownPids) };
}

/** The record of a stored text; null when the text is not one this page can go on with. */
export function decodeSessionRecord(text: string): StoredSessionRecord | null {
  let r: Record<string, unknown>;
  try {
    const parsed: unknown = JSON.parse(text);
    if (!parsed || typeof parsed !== 'object') return null;
    r = parsed as Record<string, unknown>;
  } catch {
    return null;
  }
  const detail = readLaunchDetail(r.detail);
  const watch = readWatch(r.watch);
  if (r.version !== VERSION || !detail || watch === undefined || !isTime(r.startedAt) || !isTime(r.savedAt)) return null;
  // A session has the service's id or was started offline: one of the two.
  const sessionId = isText(r.sessionId) && r.sessionId !== '' ? r.sessionId : null;
  const offlineStartedAt = isText(r.offlineStartedAt) && Number.isFinite(Date.parse(r.offlineStartedAt)) ? r.offlineStartedAt : null;
  if ((sessionId === null) === (offlineStartedAt === null)) return null;
  return { detail, sessionId, offlineStartedAt, startedAt: r.startedAt, savedAt: r.savedAt, watch };
}
