import { addTexts } from '../textTable';

export const APP = addTexts('app', {
  brandName: "Quillmar",
  metadataDescription: "Quillmar syncs Steam and Epic libraries, plans sessions with friends, and launches games from one Windows app.",
  starting: "Starting Quillmar…",
  completingDiscordSignIn: "Completing Discord sign-in…",
} as const);
