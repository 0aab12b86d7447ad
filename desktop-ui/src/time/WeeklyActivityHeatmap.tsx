import { useMemo, useState, type CSSProperties } from 'react';

import {
  ANCHOR_OUTLINE,
  buildHeatmapModel,
  cellColor,
  EMPTY_CELL_COLOR,
  isSweetSpotCell,
  playedCellColor,
  RANGE_OUTLINE,
  SWEET_SPOT_OUTLINE,
  type WeeklyActivity,
} from './heatmapModel';
import '../i18n/texts/calendar';
import '../i18n/texts/heatmap';
import { translate as t } from '../i18n/translate';
import './heatmap.css';
import { CALENDAR_WEEKDAY_KEYS, HOURS_OF_DAY, formatLocalHeatmapSlotLabel, resolveDisplayTimeZone } from './zones';

export interface HeatmapInteraction {
  range: { day: number; startH: number; endH: number } | null;
  pendingAnchor: { day: number; hour: number } | null;
  onCellClick: (day: number, hour: number) => void;
}

export interface WeeklyActivityHeatmapProps {
  activity: WeeklyActivity;
  timeZone: string | null;
  viewerId: string | null;
  hideSummary?: boolean;
  hideEstimatedBanner?: boolean;
  interaction?: HeatmapInteraction;
  /** The week the UTC grid is anchored to; the current time unless a caller pins it. */
  now?: Date | number;
}

// The header cells' titles: "Local 18:00".
const LOCAL_HOUR_PREFIX = 'Local ';

export function WeeklyActivityHeatmap({
  activity,
  timeZone,
  viewerId,
  hideSummary = false,
  hideEstimatedBanner = false,
  interaction,
  now,
}: WeeklyActivityHeatmapProps) {
  const zone = resolveDisplayTimeZone(timeZone);
  const interactive = interaction !== undefined;
  const model = useMemo(
    () => buildHeatmapModel(activity, zone, viewerId, interactive, now),
    [activity, zone, viewerId, interactive, now],
  );
  const [hovered, setHovered] = useState<string | null>(null);

  const timezoneNote = t('heatmap.axisLocal', { tz: zone });
  let summary: string;
  if (model.maturity === 'observed') {
    summary = `${t('heatmap.statusObserved', { days: activity.windowDays ?? 0 })} ${timezoneNote}`;
  } else {
    const lead = t(model.maturity === 'mixed' ? 'heatmap.statusMixed' : 'heatmap.statusEstimated');
    summary = `${lead} ${interactive ? `${t('heatmap.clickRange')} ` : ''}${timezoneNote}`;
  }

  const outlineOf = (day: number, hour: number, key: string): string | undefined => {
    const outlines: string[] = [];
    const range = interaction?.range;
    const anchor = interaction?.pendingAnchor;
    if (range && range.day === day && hour >= range.startH && hour <= range.endH) outlines.push(RANGE_OUTLINE);
    else if (anchor && anchor.day === day && anchor.hour === hour) outlines.push(ANCHOR_OUTLINE);
    if (isSweetSpotCell(model, day, hour)) outlines.push(SWEET_SPOT_OUTLINE);
    if (hovered === key && outlines.length === 0) outlines.push('inset 0 0 0 1px rgba(244, 244, 245, 0.6)');
    return outlines.length > 0 ? outlines.join(', ') : undefined;
  };

  return (
    <div className="weekly-heatmap">
      {model.maturity === 'estimated' && !hideEstimatedBanner && (
        <p className="weekly-heatmap__banner" role="note">
          {t('heatmap.statusEstimatedBanner')}
        </p>
      )}
      {model.friendEstimated && (
        <p className="weekly-heatmap__banner" role="note">
          {t('heatmap.friendEstimatedHint')}
        </p>
      )}
      <div className="weekly-heatmap__head">
        {!hideSummary && <p className="weekly-heatmap__summary">{summary}</p>}
        <div className="weekly-heatmap__aside">
          {activity.gameId && <span className="weekly-heatmap__filter">{t('heatmap.gameFilterActive')}</span>}
          <span className="weekly-heatmap__legend">
            <span>{t('heatmap.legendLess')}</span>
            <span className="weekly-heatmap__swatch" style={{ background: EMPTY_CELL_COLOR }} aria-hidden="true" />
            <span className="weekly-heatmap__swatch" style={{ background: playedCellColor(1) }} aria-hidden="true" />
            <span>{t('heatmap.legendMore')}</span>
            <span className="sr-only">{t(interactive ? 'heatmap.srPlanningScale' : 'heatmap.srDashboardScale')}</span>
          </span>
        </div>
      </div>
      {!model.hasPlayTime && (
        <p className="weekly-heatmap__empty">
          Start playing through Quillmar to build a weekly pattern and find the best windows to play with friends.
        </p>
      )}
      <table className="weekly-heatmap__grid">
        <thead>
          <tr>
            <th />
            {HOURS_OF_DAY.map((hour) => (
              <th
                key={hour}
                scope="col"
                title={`${LOCAL_HOUR_PREFIX}${hour}:00`}
                className={hour % 6 === 0 ? 'weekly-heatmap__hour weekly-heatmap__hour--major' : 'weekly-heatmap__hour'}
              >
                {hour}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {CALENDAR_WEEKDAY_KEYS.map((dayKey, day) => (
            <tr key={dayKey}>
              <th scope="row">{t(`calendar.weekdays.${dayKey}` as const)}</th>
              {HOURS_OF_DAY.map((hour) => {
                const key = `${day}-${hour}`;
                const style: CSSProperties = {
                  background: cellColor(model.sums[day][hour], model.scale),
                  boxShadow: outlineOf(day, hour, key),
                  cursor: interactive ? 'pointer' : undefined,
                };
                return (
                  <td
                    key={key}
                    data-day={day}
                    data-hour={hour}
                    title={formatLocalHeatmapSlotLabel(day, hour)}
                    style={style}
                    onMouseEnter={() => setHovered(key)}
                    onMouseLeave={() => setHovered((current) => (current === key ? null : current))}
                    onClick={interactive ? () => interaction.onCellClick(day, hour) : undefined}
                  />
                );
              })}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
