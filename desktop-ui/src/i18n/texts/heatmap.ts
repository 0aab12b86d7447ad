import { addTexts } from '../textTable';

export const HEATMAP = addTexts('heatmap', {
  statusEstimatedBanner: "Your usual play hours from setup. Quillmar refines this grid as you launch games.",
  statusEstimated: "Usual hours from setup · updating as you play",
  statusMixed: "Based on your play time and preferences",
  statusObserved: "Play time: last {days} days",
  friendEstimatedHint: "Your friend's hours are estimated from their setup until they play through Quillmar.",
  clickRange: "Click two cells in the same row to set a range.",
  axisLocal: "Times shown in your timezone ({tz}). Stored in UTC.",
  axisUtc: "Times shown in UTC. Your timezone: {tz}.",
  legendLess: "Less",
  legendMore: "More",
  gameFilterActive: "Game filter active",
  srDashboardScale: "Dashboard scale: brighter color means more minutes in that hour (up to 60 minutes).",
  srPlanningScale: "Planning scale: the brightest color corresponds to the maximum minute sum in this heatmap.",
} as const);
