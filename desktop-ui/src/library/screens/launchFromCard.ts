import { abortLaunchForGame, launchLibraryEntry, LaunchInProgressError, type LaunchOptions } from '../../launch/launchGame';
import { canLaunch, getLaunchErrorWithHint } from '../launchSources';
import type { LibraryEntry } from '../types';

export const RELAUNCH_QUESTION = 'This game is already launching. Abort previous attempt and launch again?';

export interface CardLaunchUi {
  confirm(text: string): boolean;
  alert(text: string): void;
}

const windowUi: CardLaunchUi = {
  confirm: (t) => window.confirm(t),
  alert: (t) => window.alert(t),
};

// Cards open the details instead when the game cannot start; the dashboard passes quiet = true
// so that a failure only opens the details.
export async function launchFromCard(
  entry: LibraryEntry,
  options: LaunchOptions,
  openDetails: (e: LibraryEntry) => void,
  { quiet = false, ui = windowUi }: { quiet?: boolean; ui?: CardLaunchUi } = {},
): Promise<void> {
  if (entry.launchPreferenceRequired || !canLaunch(entry)) {
    openDetails(entry);
    return;
  }
  try {
    await launchLibraryEntry(entry, options);
  } catch (error) {
    if (error instanceof LaunchInProgressError) {
      if (quiet || !ui.confirm(RELAUNCH_QUESTION)) {
        if (quiet) openDetails(entry);
        return;
      }
      abortLaunchForGame(entry.userGameId);
      try {
        await launchLibraryEntry(entry, options);
      } catch (again) {
        ui.alert(getLaunchErrorWithHint(again, entry));
        openDetails(entry);
      }
      return;
    }
    if (!quiet) ui.alert(getLaunchErrorWithHint(error, entry));
    openDetails(entry);
  }
}
