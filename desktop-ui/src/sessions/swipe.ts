// The row swipe of compact shells: how far a horizontal touch drag moves a session row and what
// letting go does.
export const SWIPE_LIMIT_PX = 80;
export const SWIPE_TRIGGER_PX = 60;
/** Movement below this decides nothing yet about the drag's direction. */
export const SWIPE_SLOP_PX = 8;

export type SwipeAxis = 'undecided' | 'horizontal' | 'vertical';

export function clampSwipe(dx: number): number {
  return Math.max(-SWIPE_LIMIT_PX, Math.min(SWIPE_LIMIT_PX, dx));
}

/** A drag is horizontal once it moved more across than down; a mostly vertical one is a scroll. */
export function swipeAxis(dx: number, dy: number): SwipeAxis {
  if (Math.abs(dx) < SWIPE_SLOP_PX && Math.abs(dy) < SWIPE_SLOP_PX) return 'undecided';
  return Math.abs(dx) > Math.abs(dy) ? 'horizontal' : 'vertical';
}

/** Left far enough opens the drawer; right far enough joins, when joining is possible. */
export function swipeOutcome(offset: number, joinEnabled: boolean): 'open' | 'join' | null {
  if (offset <= -SWIPE_TRIGGER_PX) return 'open';
  if (offset >= SWIPE_TRIGGER_PX && joinEnabled) return 'join';
  return null;
}
