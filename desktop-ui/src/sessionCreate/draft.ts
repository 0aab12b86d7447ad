// The draft that keeps the page across a Discord connect in the browser, in the tab's session
// storage, valid for 30 minutes.
import { clampOccurrenceCount, type CreateMode, type SessionForm } from './form';
import { MAX_SHORTLIST } from './shortlist';

export const DRAFT_STORAGE_ITEM = 'quillmar:sessionCreateDraft';
export const DRAFT_MAX_AGE_MS = 1_800_000;

export interface SessionCreateDraft {
  mode: 'classic' | 'shortlist';
  savedAt: number;
  reason: 'discord_oauth';
  snapshot: SessionForm;
}

/** What `read` gives, or `fallback` where it throws: storage the browser refuses, or a broken text. */
function orElse<T>(read: () => T, fallback: T): T {
  try {
    return read();
  } catch {
    return fallback;
  }
}

/** Without storage the page simply opens empty after the round trip. */
export function saveDraft(storage: Storage, draft: SessionCreateDraft): void {
  orElse(() => storage.setItem(DRAFT_STORAGE_ITEM, JSON.stringify(draft)), undefined);
}

/**
 * What the page does with a stored draft when it opens: restore it only when it is fresh, of this
 * mode and the URL says Discord was linked; drop it unless it belongs to the other mode.
 */
export function readDraft(
  storage: Storage,
  mode: CreateMode,
  discordLinked: boolean,
  now = Date.now(),
): { snapshot: Partial<SessionForm> | null; remove: boolean } {
  const raw = orElse(() => storage.getItem(DRAFT_STORAGE_ITEM), null);
  if (raw === null) return { snapshot: null, remove: false };
  const draft = orElse(() => JSON.parse(raw) as Partial<SessionCreateDraft> | null, null);
  const valid =
    !!draft &&
    typeof draft === 'object' &&
    draft.reason === 'discord_oauth' &&
    typeof draft.savedAt === 'number' &&
    now - draft.savedAt < DRAFT_MAX_AGE_MS &&
    !!draft.snapshot &&
    typeof draft.snapshot === 'object';
  if (valid && draft!.mode !== mode) return { snapshot: null, remove: false };
  return { snapshot: valid && discordLinked ? sanitizeSnapshot(draft!.snapshot) : null, remove: true };
}

export function removeDraft(storage: Storage): void {
  orElse(() => storage.removeItem(DRAFT_STORAGE_ITEM), undefined);
}

/** Reads the draft once at page open and removes what it should. */
export function takeDraft(...args: Parameters<typeof readDraft>): Partial<SessionForm> | null {
  const { snapshot, remove } = readDraft(...args);
  if (remove) removeDraft(args[0]);
  return snapshot;
}

/** Only the members of the form, each of its own type: a tampered draft cannot break the page. */
function sanitizeSnapshot(raw: unknown): Partial<SessionForm> {
  const out: Partial<SessionForm> = {};
  if (!raw || typeof raw !== 'object') return out;
  const r = raw as Record<string, unknown>;
  const text = (k: 'gameId' | 'title' | 'hostNotes' | 'scheduledAt' | 'discordGuildId' | 'discordChannelId') => {
    if (typeof r[k] === 'string') out[k] = r[k] as string;
  };
  text('gameId');
  text('title');
  text('hostNotes');
  text('scheduledAt');
  text('discordGuildId');
  text('discordChannelId');
  const ids = (v: unknown) => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : undefined);
  const selected = ids(r.selectedGameIds);
  if (selected) out.selectedGameIds = selected.slice(0, MAX_SHORTLIST);
  const participants = ids(r.participantUserIds);
  if (participants) out.participantUserIds = participants;
  if (r.recurrence === 'NONE' || r.recurrence === 'DAILY' || r.recurrence === 'WEEKLY' || r.recurrence === 'MONTHLY') {
    out.recurrence = r.recurrence;
  }
  if (typeof r.occurrences === 'number' && Number.isFinite(r.occurrences)) out.occurrences = clampOccurrenceCount(r.occurrences);
  if (r.discordInviteMode === 'friends' || r.discordInviteMode === 'channel') out.discordInviteMode = r.discordInviteMode;
  return out;
}

/** The tab's session storage, or null where the browser refuses it (reading it can throw). */
export function pageStorage(): Storage | null {
  return orElse(() => window.sessionStorage, null);
}
