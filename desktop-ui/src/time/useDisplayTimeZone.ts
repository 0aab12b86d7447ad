import { useMemo } from 'react';

import { resolveDisplayTimeZone } from './zones';

/** The zone to show times in for the signed-in user's profile zone (any text, possibly empty). */
export function useDisplayTimeZone(activityTimezone: string | null | undefined): string {
  return useMemo(() => resolveDisplayTimeZone(activityTimezone ?? null), [activityTimezone]);
}
