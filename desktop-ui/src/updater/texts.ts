import { WEB_SITE_URL } from '../config/buildSettings';

export const UPDATER_TEXTS = {
  title: 'Updates',
  upToDate: "You're up to date.",
  checkFailed: 'Could not check for updates right now.',
  notes: "What's new",
  check: 'Check again',
  checking: 'Checking for updates…',
  install: 'Update now',
  installing: 'Installing update…',
  restartHint: 'Quillmar will restart when the update finishes.',
  progressUnknown: 'Downloading update…',
  triggerLabel: 'App updates',
  triggerUpdateAvailable: 'Update available',
  versionReady: 'Version {version} is ready',
} as const;

function webSiteHost(): string {
  try {
    return new URL(WEB_SITE_URL).hostname || 'quillmar.app';
  } catch {
    return 'quillmar.app';
  }
}

export const UPDATER_ERROR_TEXTS = {
  network: "We couldn't reach the update server. Check your internet and try again.",
  signature: `This update didn't pass verification. Try again later, or install from ${webSiteHost()}.`,
  timeout: 'That took too long. Try again in a moment.',
  noUpdate: 'No update is ready right now.',
  generic: `Something went wrong. Try again, or install from ${webSiteHost()}.`,
} as const;
