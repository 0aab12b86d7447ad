// The English texts the heatmap shows. A private stand-in until the shared text table lands;
// keys follow the text table's naming so the swap is mechanical.
const TEXTS: Record<string, string> = {
  'calendar.weekdays.mon': 'Mon',
  'calendar.weekdays.tue': 'Tue',
  'calendar.weekdays.wed': 'Wed',
  'calendar.weekdays.thu': 'Thu',
  'calendar.weekdays.fri': 'Fri',
  'calendar.weekdays.sat': 'Sat',
  'calendar.weekdays.sun': 'Sun',
  'heatmap.estimatedBanner': 'Your usual play hours from setup. Quillmar refines this grid as you launch games.',
  'heatmap.friendEstimatedBanner': "Your friend's hours are estimated from their setup until they play through Quillmar.",
  'heatmap.observedSummary': 'Play time: last {days} days',
  'heatmap.mixedSummary': 'Based on your play time and preferences',
  'heatmap.estimatedSummary': 'Usual hours from setup · updating as you play',
  'heatmap.rangeHint': 'Click two cells in the same row to set a range.',
  'heatmap.timezoneNote': 'Times shown in your timezone ({tz}). Stored in UTC.',
  'heatmap.gameFilter': 'Game filter active',
  'heatmap.less': 'Less',
  'heatmap.more': 'More',
  'heatmap.planningScale': 'Planning scale: the brightest color corresponds to the maximum minute sum in this heatmap.',
  'heatmap.dashboardScale': 'Dashboard scale: brighter color means more minutes in that hour (up to 60 minutes).',
  'heatmap.local': 'Local ',
};

export function t(key: string, values: Record<string, string | number> = {}): string {
  const text = TEXTS[key] ?? key;
  return text.replace(/\{(\w+)\}/g, (whole, name: string) => (name in values ? String(values[name]) : whole));
}
