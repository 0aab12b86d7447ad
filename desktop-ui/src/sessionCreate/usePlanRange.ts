// The schedule's range on the heatmap, its pending anchor and the plan date; the range and
// the date set the form's start.
import { useEffect, useRef, useState, type Dispatch, type SetStateAction } from 'react';

import type { WeeklyActivity } from '../time/heatmapModel';
import type { SessionForm } from './form';
import { initialRange, nearestDateWithWeekday, scheduledAtFromPlan, type GridScale, type PlanRange } from './range';

// Before any data the plan date is the nearest Thursday.
const FIRST_WEEKDAY = 3;

export function usePlanRange({
  activity,
  participantIds,
  zone,
  scale,
  minLocal,
  restoredStart,
  setForm,
}: {
  activity: WeeklyActivity | undefined;
  participantIds: string[];
  zone: string;
  scale: GridScale;
  minLocal: string;
  /** The form holds a start brought back by the draft. */
  restoredStart: boolean;
  setForm: Dispatch<SetStateAction<SessionForm>>;
}) {
  const [range, setRange] = useState<PlanRange | null>(null);
  const [anchor, setAnchor] = useState<{ day: number; hour: number } | null>(null);
  const [planDate, setPlanDate] = useState(() => nearestDateWithWeekday(FIRST_WEEKDAY, zone, scale));

  // The initial range is chosen once per participant set, so refreshes never move the user's choice.
  const rangeFor = useRef<string | null>(null);
  const participantsText = participantIds.join(',');
  useEffect(() => {
    if (!activity || rangeFor.current === participantsText) return;
    rangeFor.current = participantsText;
    const chosen = initialRange(activity, zone);
    setRange(chosen);
    setPlanDate(nearestDateWithWeekday(chosen.day, zone, scale));
  }, [activity, participantsText, zone, scale]);

  // The user's start from before a Discord round trip outlives the range the heatmap picks on
  // arrival; a range or date the user changes afterwards sets the start again.
  const keepRestoredStart = useRef(restoredStart);
  useEffect(() => {
    if (!range) return;
    if (keepRestoredStart.current) {
      keepRestoredStart.current = false;
      return;
    }
    const scheduledAt = scheduledAtFromPlan(planDate, range.startH, zone, scale, minLocal);
    setForm((f) => ({ ...f, scheduledAt }));
  }, [range, planDate, zone, scale, minLocal, setForm]);

  // A first click anchors; a second on the same day closes the range there.
  const onCellClick = (day: number, hour: number) => {
    if (!anchor || anchor.day !== day) {
      setAnchor({ day, hour });
      return;
    }
    setRange({ day, startH: Math.min(anchor.hour, hour), endH: Math.max(anchor.hour, hour) });
    setAnchor(null);
    setPlanDate(nearestDateWithWeekday(day, zone, scale));
  };

  return { range, setRange, anchor, planDate, setPlanDate, onCellClick };
}

export type PlanRangeState = ReturnType<typeof usePlanRange>;
