import { addTexts } from '../textTable';

export const PLATFORMS_OAUTH = addTexts('platforms.oauth', {
  steamConnected: "Steam account connected!",
  steamIncomplete: "Steam sign-in did not complete. Try again.",
  steamTimeout: "Steam sign-in timed out. Try again.",
  steamWindowFailed: "Could not open the Steam login window.",
  steamApiFailed: "Could not reach Quillmar API for Steam login.",
  epicUrlFailed: "Could not load Epic login URL.",
  epicConnected: "Epic Games account connected!",
  epicTimeout: "Epic login timeout: window closed or time limit exceeded.",
  epicIncomplete: "Could not complete Epic login.",
  epicPopupBlocked: "Could not open login window. Allow popups.",
  epicCancelled: "Epic login cancelled.",
  epicConnectFailed: "Could not connect Epic Games.",
  discordLinkIncomplete: "Discord connection did not complete. Try again.",
  discordLinkFailed: "Discord connection failed ({detail}).",
  discordLinkTimeout: "Discord sign-in timed out.",
  discordLinkWindowFailed: "Could not open the Discord login window.",
} as const);
