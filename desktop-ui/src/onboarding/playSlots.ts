// The hours of the UTC week in which a user usually plays, as picked during setup.

export interface PlaySlot {
  /** 0 is Monday, 6 is Sunday. */
  dayOfWeek: number;
  /** Hour of the UTC day, 0 to 23. */
  hourUtc: number;
}

export const slotKey = (day: number, hour: number) => `${day}:${hour}`;

/** Sorted by day, then hour: the order the service gets them in. */
export function sortPlaySlots(slots: readonly PlaySlot[]): PlaySlot[] {
  return [...slots].sort((a, b) => a.dayOfWeek - b.dayOfWeek || a.hourUtc - b.hourUtc);
}

/** The slots with one cell switched on or off. */
export function togglePlaySlot(slots: readonly PlaySlot[], day: number, hour: number): PlaySlot[] {
  const without = slots.filter((s) => !(s.dayOfWeek === day && s.hourUtc === hour));
  if (without.length === slots.length) without.push({ dayOfWeek: day, hourUtc: hour });
  return sortPlaySlots(without);
}
