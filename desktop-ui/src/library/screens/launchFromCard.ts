import type { LibraryEntry } from '../../api/libraryEntry';
import { alertDialog, confirmDialog } from '../../frame/ConfirmDialog';
import '../../i18n/texts/library';
import { translate } from '../../i18n/translate';
import { abortLaunchForGame, launchLibraryEntry, LaunchInProgressError, type LaunchOptions } from '../../launch/launchGame';
import { canLaunch, getLaunchErrorWithHint } from '../launchSources';

export const RELAUNCH_QUESTION_KEY = 'library.launch.confirmRelaunch';
export const RELAUNCH_QUESTION = 'This game is already launching. Abort previous attempt and launch again?';

export interface CardLaunchUi {
  confirm(text: string): boolean | Promise<boolean>;
  alert(text: string): void | Promise<void>;
}

export const dialogUi: CardLaunchUi = {
  confirm: (message) => confirmDialog({ message }),
  alert: (message) => alertDialog({ message }),
};

/**
 * Launches an entry; on a launch already in flight the user may abort it and start again. Used by
 * the cards and the detail dialog's launch bar.
 */
export async function launchWithRelaunchPrompt(
  entry: LibraryEntry,
  options: LaunchOptions,
  ui: CardLaunchUi,
  onFailure: (error: unknown) => void | Promise<void>,
): Promise<void> {
  try {
    await launchLibraryEntry(entry, options);
  } catch (error) {
    if (!(error instanceof LaunchInProgressError)) return onFailure(error);
    if (!(await ui.confirm(translate(RELAUNCH_QUESTION_KEY)))) return;
    abortLaunchForGame(entry.userGameId);
    try {
      await launchLibraryEntry(entry, options);
    } catch (again) {
      await onFailure(again);
    }
  }
}

// Cards open the details instead when the game cannot start; the dashboard passes quiet = true
// so that a failure only opens the details.
export async function launchFromCard(
  entry: LibraryEntry,
  options: LaunchOptions,
  openDetails: (e: LibraryEntry) => void,
  { quiet = false, ui = dialogUi }: { quiet?: boolean; ui?: CardLaunchUi } = {},
): Promise<void> {
  if (entry.launchPreferenceRequired || !canLaunch(entry)) {
    openDetails(entry);
    return;
  }
  if (quiet) {
    try {
      await launchLibraryEntry(entry, options);
    } catch {
      openDetails(entry);
    }
    return;
  }
  await launchWithRelaunchPrompt(entry, options, ui, async (error) => {
    await ui.alert(getLaunchErrorWithHint(error, entry));
    openDetails(entry);
  });
}
