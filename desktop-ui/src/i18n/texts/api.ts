import { addTexts } from '../textTable';

export const API = addTexts('api', {
  loadFailureServer: "Quillmar servers are temporarily unavailable. Try again in a few minutes.",
  loadFailureNetwork: "Check your connection and try again.",
  sessionExpired: "Session expired. Sign out, sign in again.",
  credentialsStoreFailed: "Could not store credentials securely.",
} as const);
