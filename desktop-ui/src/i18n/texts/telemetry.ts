import { addTexts } from '../textTable';

export const TELEMETRY = addTexts('telemetry', {
  saveFailed: "Could not save play time. We will retry when you are back online.",
} as const);
