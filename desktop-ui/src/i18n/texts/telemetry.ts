import { addTexts } from '../textTable';

export const TELEMETRY = addTexts('telemetry', {
  saveFailed: "Could not save play time. We will retry when you are back online.",
  trackingStopped: "Play time tracking stopped: {game} was not seen running.",
} as const);
