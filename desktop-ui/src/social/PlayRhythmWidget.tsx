import { useEffect, useRef, useState } from 'react';

import { api } from '../api';
import type { ScheduleMaturity } from '../time/heatmapModel';
import { WeeklyActivityHeatmap } from '../time/WeeklyActivityHeatmap';
import '../i18n/texts/dashboard';
import { translate as t, type TextKey } from '../i18n/translate';
import { qk } from '../query/keys';
import { LIST_FRESH_MS, useWeeklyActivity } from './queries';
import './social.css';
import './PlayRhythmWidget.css';

const CHIP: Record<ScheduleMaturity, TextKey> = {
  observed: 'dashboard.rhythm.chipInSync',
  mixed: 'dashboard.rhythm.chipUpdating',
  estimated: 'dashboard.rhythm.chipTakingShape',
};
const SUPPORT: Record<ScheduleMaturity, TextKey> = {
  observed: 'dashboard.rhythm.supportObserved',
  mixed: 'dashboard.rhythm.supportMixed',
  estimated: 'dashboard.rhythm.supportEstimated',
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
  const query = useWeeklyActivity(qk.telemetry.weeklyActivityNewSession(viewer.id, []), [viewer.id], { staleTime: LIST_FRESH_MS });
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
  const chip = <span className={`chip chip--${maturity}`}>{t(CHIP[maturity])}</span>;
  if (compact && !open) {
    return (
      <button type="button" className="rhythm-card social-card rhythm-card--collapsed" onClick={() => setOpen(true)}>
        <span className="rhythm-card__title">{t('dashboard.rhythm.title')}</span> {chip} · {t(SUPPORT[maturity])}
      </button>
    );
  }
  return (
    <section className="rhythm-card social-card" aria-label={t('dashboard.rhythm.title')}>
      <header className="rhythm-card__header">
        <h2>{t('dashboard.rhythm.title')}</h2>
        {chip}
        {compact && (
          <button type="button" className="button button--small rhythm-card__collapse" onClick={() => setOpen(false)}>
            {t('dashboard.rhythm.collapse')}
          </button>
        )}
      </header>
      <p className="muted">{t(SUPPORT[maturity])}</p>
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
