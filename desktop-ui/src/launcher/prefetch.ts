// What the launcher fetches ahead once a user is signed in: the five tab pages and the friends
// list of the participant picker, so that opening a tab or session creation finds them ready.
import type { QueryClient } from '@tanstack/react-query';

import { LAUNCHER_TAB_HREFS } from '../navigation/hrefs';
import { prefetchRoute } from '../navigation/prefetch';
import { prefetchParticipantPicker } from '../social/queries';

export function prefetchLauncher(client: QueryClient): void {
  for (const href of Object.values(LAUNCHER_TAB_HREFS)) prefetchRoute(href);
  // prefetchQuery never rejects; a failure is logged by the page's query-error watch.
  void prefetchParticipantPicker(client);
}
