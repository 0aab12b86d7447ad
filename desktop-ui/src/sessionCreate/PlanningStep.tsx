// The schedule step: the group's weekly heatmap with a clickable range, the range and date
// fields, and the exact start; without a heatmap, the start alone.
import { Field } from '../components/Field';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/session';
import type { WeeklyActivity } from '../time/heatmapModel';
import { WeeklyActivityHeatmap } from '../time/WeeklyActivityHeatmap';
import { HOURS_OF_DAY, HOUR_MS, formatUserDate, formatUserTime, utcMsFromLocalPlanYmdHour } from '../time/zones';
import { DateTimePicker } from './DateTimePicker';
import type { GridScale } from './range';
import { NumberSelect, SESSION_FIELD } from './fields';
import { StepCard } from './StepCard';
import type { PlanRangeState } from './usePlanRange';
import { pad2 } from '../time/datePad';
import './PlanningStep.css';


export interface PlanningStepProps {
  viewerId: string;
  zone: string;
  scale: GridScale;
  activity: WeeklyActivity | undefined;
  loading: boolean;
  failed: boolean;
  plan: PlanRangeState;
  scheduledAt: string;
  minLocal: string;
  onScheduledAt: (value: string) => void;
}

export function PlanningStep(p: PlanningStepProps) {
  const { range, anchor, planDate, onCellClick, setRange, setPlanDate } = p.plan;
  const { t } = useTranslation();
  // The instant an hour of the plan date starts; 24 is the end of its last hour.
  const hourStart = (h: number) =>
    p.scale === 'utc'
      ? Date.parse(`${planDate}T${pad2(Math.min(h, 23))}:00:00Z`) + (h === 24 ? HOUR_MS : 0)
      : utcMsFromLocalPlanYmdHour(planDate, Math.min(h, 23), p.zone) + (h === 24 ? HOUR_MS : 0);
  const hourLabel = (h: number) => formatUserTime(hourStart(h), p.zone);
  const rangeText = range
    ? [hourStart(range.startH), hourStart(range.endH + 1)]
        .map((ms) => `${formatUserDate(ms, p.zone).split(',')[0]} ${formatUserTime(ms, p.zone)}`)
        .join(' - ')
    : '';

  // The session's start, never before the page opened; with and without a heatmap.
  const startPicker = (label: string) => (
    <DateTimePicker label={label} value={p.scheduledAt} onChange={p.onScheduledAt} zone={p.zone} min={p.minLocal} />
  );

  return (
    <StepCard id="sc-step-planning" title={t('session.planning.title')} hint={t('session.planning.intro')}>
      {p.loading && <p className="sc-count">{t('session.planning.loadingHeatmap')}</p>}
      {p.failed ? (
        <>
          <p className="sc-error">{t('session.planning.heatmapFailed')}</p>
          <div className="sc-subcard">
            <h3 className="sc-subtitle">{t('session.planning.fallbackTitle')}</h3>
            <p className="sc-hint">{t('session.planning.fallbackHint')}</p>
            {startPicker(t('session.planning.dateAndTimeLocal'))}
          </div>
        </>
      ) : (
        p.activity && (
          <div className="sc-heatmap">
            <WeeklyActivityHeatmap
              activity={p.activity}
              timeZone={p.zone}
              viewerId={p.viewerId}
              interaction={{ range: range, pendingAnchor: anchor, onCellClick: onCellClick }}
            />
          </div>
        )
      )}
      {range && !p.failed && (
        <div className="sc-subcard">
          <h3 className="sc-subtitle">{t('session.planning.rangeHeading')}</h3>
          <p className="sc-hint">{t('session.planning.rangeHint', { tz: p.zone })}</p>
          <div className="sc-fields sc-fields-row">
            <Field classes={SESSION_FIELD} label={t('session.planning.from')}>
              <NumberSelect
                value={range.startH}
                values={HOURS_OF_DAY}
                text={hourLabel}
                onChange={(h) => setRange({ ...range, startH: h, endH: Math.max(range.endH, h) })}
              />
            </Field>
            <Field classes={SESSION_FIELD} label={t('session.planning.to')}>
              {/* The end of the range's last hour: from the hour after the start to 24. */}
              <NumberSelect
                value={range.endH + 1}
                values={HOURS_OF_DAY.slice(range.startH).map((h) => h + 1)}
                text={hourLabel}
                onChange={(end) => setRange({ ...range, endH: end - 1, startH: Math.min(range.startH, end - 1) })}
              />
            </Field>
            <Field classes={SESSION_FIELD} label={t('session.planning.sessionDate')}>
              <input
                type="date"
                min={p.minLocal.slice(0, 10)}
                value={planDate}
                onChange={(e) => e.target.value && setPlanDate(e.target.value)}
              />
            </Field>
          </div>
          <p className="sc-hint">{t('session.planning.weekdayDefaultHint')}</p>
          {startPicker(t('session.planning.startFineTune'))}
          <p className="sc-range-text">{`${t('session.planning.selectedRange')} ${rangeText}.`}</p>
        </div>
      )}
    </StepCard>
  );
}
