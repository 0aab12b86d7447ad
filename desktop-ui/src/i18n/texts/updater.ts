import { addTexts } from '../textTable';

export const UPDATER = addTexts('updater', {
  title: "Updates",
  upToDate: "You're up to date.",
  checkFailed: "Could not check for updates right now.",
  notes: "What's new",
  check: "Check again",
  checking: "Checking for updates…",
  install: "Update now",
  installing: "Installing update…",
  restartHint: "Quillmar will restart when the update finishes.",
  progressUnknown: "Downloading update…",
  triggerLabel: "App updates",
  triggerUpdateAvailable: "Update available",
  versionReady: "Version {version} is ready",
  errors: {
    network: "We couldn't reach the update server. Check your internet and try again.",
    signature: "This update didn't pass verification. Try again later, or install from {host}.",
    timeout: "That took too long. Try again in a moment.",
    noUpdate: "No update is ready right now.",
    unavailable: "This build of Quillmar cannot install updates. Install new versions from {host}.",
    generic: "Something went wrong. Try again, or install from {host}.",
  },
} as const);
