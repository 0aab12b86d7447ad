// Friends data as the lists show it: paging totals, de-duplication and the rows with their hue.

export interface Friend {
  id: string;
  displayName: string;
  avatarUrl: string | null;
}

export interface FriendsPayload {
  friends: Friend[];
  pendingIncoming: Array<{ id: string; sender?: { displayName?: string | null } | null }>;
  pendingOutgoing: Array<{ id: string; receiver?: { displayName?: string | null } | null }>;
}

export const LAUNCHER_SOCIAL_FRIENDS_LIMIT = 50;
export const FRIENDS_PAGE_SIZE = 30;
export const PICKER_PAGE_SIZE = 200;
export const PICKER_MAX_PAGES = 10;
/** How long the friends and sessions searches wait after the last keystroke. */
export const SEARCH_DEBOUNCE_MS = 300;

// Paging totals come from the API client's header reader.

function uniqueById<T extends { id: string }>(items: T[]): T[] {
  const seen = new Set<string>();
  return items.filter((item) => (seen.has(item.id) ? false : (seen.add(item.id), true)));
}

export function normalizeFriendsPayload(payload: Partial<FriendsPayload> | null | undefined): FriendsPayload {
  return {
    friends: uniqueById(payload?.friends ?? []),
    pendingIncoming: payload?.pendingIncoming ?? [],
    pendingOutgoing: payload?.pendingOutgoing ?? [],
  };
}

// The golden angle: hashes one apart (ids handed out in sequence) land far apart on the wheel.
const GOLDEN_ANGLE = 137.508;

/** A stable hue for an id: a 32-bit string hash turned by the golden angle, in 0..359. */
export function friendHue(id: string): number {
  let h = 0;
  for (let i = 0; i < id.length; i++) h = (Math.imul(31, h) + id.charCodeAt(i)) >>> 0;
  return Math.floor((h * GOLDEN_ANGLE) % 360);
}

export interface FriendRow {
  id: string;
  name: string;
  handle: string;
  hue: number;
  avatarUrl: string | null;
}

export function mapFriendsPayloadToLauncherRows(payload: Partial<FriendsPayload> | null | undefined): FriendRow[] {
  return normalizeFriendsPayload(payload).friends.map((friend) => {
    const trimmed = (friend.displayName ?? '').trim();
    return {
      id: friend.id,
      name: friend.displayName ?? '',
      handle: trimmed === '' ? friend.id.slice(0, 8) : trimmed.split(/\s+/)[0],
      hue: friendHue(friend.id),
      avatarUrl: friend.avatarUrl ?? null,
    };
  });
}

/** The first letters of the first two words of a name. */
export function friendInitials(name: string): string {
  return name
    .trim()
    .split(/\s+/)
    .filter(Boolean)
    .slice(0, 2)
    .map((word) => Array.from(word)[0].toUpperCase())
    .join('');
}

export function avatarGradient(hue: number): string {
  return `linear-gradient(135deg, hsl(${hue}, 50%, 30%), hsl(${(hue + 40) % 360}, 40%, 18%))`;
}

const nameCollator = new Intl.Collator('en', { sensitivity: 'base' });

export function sortFriendsByName<T extends { name: string }>(rows: T[]): T[] {
  return [...rows].sort((a, b) => nameCollator.compare(a.name, b.name));
}

export type FetchFriendsPage = (
  offset: number,
  limit: number,
  search?: string,
) => Promise<{ payload: FriendsPayload; total: number }>;

/** Every friend for the participant picker: pages of 200, at most 10 of them. */
export async function fetchFriendsAllPagesForPicker(fetchPage: FetchFriendsPage): Promise<FriendsPayload> {
  const result: FriendsPayload = { friends: [], pendingIncoming: [], pendingOutgoing: [] };
  let offset = 0;
  for (let page = 0; page < PICKER_MAX_PAGES; page++) {
    const { payload, total } = await fetchPage(offset, PICKER_PAGE_SIZE);
    if (page === 0) {
      result.pendingIncoming = payload.pendingIncoming ?? [];
      result.pendingOutgoing = payload.pendingOutgoing ?? [];
    }
    const received = payload.friends ?? [];
    result.friends.push(...received);
    offset += received.length;
    if (received.length === 0 || offset >= total) break;
  }
  return normalizeFriendsPayload(result);
}

/** The union of several cached payloads: friends by id, pending lists from the first that has any. */
export function unionFriendsPayloads(payloads: Array<FriendsPayload | null | undefined>): FriendsPayload {
  const present = payloads.filter((p): p is FriendsPayload => !!p);
  const withPending = present.find((p) => (p.pendingIncoming?.length ?? 0) + (p.pendingOutgoing?.length ?? 0) > 0);
  return normalizeFriendsPayload({
    friends: present.flatMap((p) => p.friends ?? []),
    pendingIncoming: withPending?.pendingIncoming ?? [],
    pendingOutgoing: withPending?.pendingOutgoing ?? [],
  });
}

/** The picker list to show before its own answer: the cached list, else what other lists cached. */
export function getFriendsPickerPlaceholder(
  cachedPicker: FriendsPayload | null | undefined,
  cachedSocialPreview: FriendsPayload | null | undefined,
  cachedFirstPage: FriendsPayload | null | undefined,
): FriendsPayload | undefined {
  if (cachedPicker && cachedPicker.friends.length > 0) return cachedPicker;
  const union = unionFriendsPayloads([cachedSocialPreview, cachedFirstPage]);
  return union.friends.length > 0 ? union : undefined;
}
