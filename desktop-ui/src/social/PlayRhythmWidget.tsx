import { useEffect, useRef, useState } from 'react';

import { api } from '../api';
import type { ScheduleMaturity } from '../time/heatmapModel';
import { WeeklyActivityHeatmap } from '../time/WeeklyActivityHeatmap';
import { useLiteQuery } from './queryLite';
import { fetchWeeklyActivity, qk } from './socialApi';

const CHIP: Record<ScheduleMaturity, string> = { observed: 'In sync', mixed: 'Updating', estimated: 'Taking shape' };
const SUPPORT: Record<ScheduleMaturity, string> = {
  observed: "Matches how you've been playing lately.",
  mixed: 'Evenings you chose are starting to match how you actually play.',
  estimated: 'Based on the hours you set up — launches will refine this.',
};
const PAGE_NUMBER: Record<ScheduleMaturity, number> = { observed: 3, mixed: 2, estimated: 1 };

export function emitRhythmProductEvent(maturity: ScheduleMaturity): void {
  api
    .post('/telemetry/product-events', {
      name: 'rhythm_widget_view',
      timestamp: new Date().toISOString(),
      screen: 'dashboard_rhythm',
      pageNumber: PAGE_NUMBER[maturity],
    })
    .catch(() => {
      // A lost view event is of no consequence.
    });
}

export function PlayRhythmWidget({
  viewer,
  compact = false,
}: {
  viewer: { id: string; activityTimezone?: string | null };
  compact?: boolean;
}) {
  const query = useLiteQuery(qk.weeklyNewSession(viewer.id, []), () => fetchWeeklyActivity([viewer.id]), { staleMs: 300_000 });
  const [open, setOpen] = useState(!compact);
  const reported = useRef(false);
  const layer = query.data?.layers?.find((l) => l.userId === viewer.id && l.included);
  const maturity: ScheduleMaturity = layer?.scheduleMaturity ?? 'estimated';
  const shown = !!layer && layer.totalMinutes > 0;

  useEffect(() => {
    if (!shown || reported.current) return;
    reported.current = true;
    emitRhythmProductEvent(maturity);
  }, [shown, maturity]);

  if (!shown || !query.data) return null;
  const chip = <span className="chip">{CHIP[maturity]}</span>;
  if (compact && !open) {
    return (
      <button type="button" className="rhythm-card rhythm-card--collapsed" onClick={() => setOpen(true)}>
        Your play rhythm {chip} · {SUPPORT[maturity]}
      </button>
    );
  }
  return (
    <section className="rhythm-card" aria-label="Your play rhythm">
      <h2>Your play rhythm</h2>
      {chip}
      <p>{SUPPORT[maturity]}</p>
      {compact && (
        <button type="button" onClick={() => setOpen(false)}>
          Collapse
        </button>
      )}
      <WeeklyActivityHeatmap
        activity={query.data}
        timeZone={viewer.activityTimezone ?? null}
        viewerId={viewer.id}
        hideSummary
        hideEstimatedBanner
      />
    </section>
  );
}
