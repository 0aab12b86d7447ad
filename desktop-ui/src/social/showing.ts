import '../i18n/texts/friends';
import { translate } from '../i18n/translate';

/** "Showing {shown} of {total}", shown only when there is a total. */
export function showingText(shown: number, total: number): string | null {
  return total > 0 ? translate('friends.showingCount', { shown, total }) : null;
}
