// The error screen's ways to another page. Inside the shell a launcher page mounts every tab, so
// the page it leads to would mount the view that failed again and fail the same way: that page
// is marked, and the launcher mounts there only the tabs the user opens.
//
//   leaveErrorScreenFor('/account/');       // from the error screen: a full load of that page
//   takeErrorScreenMark();                  // once at every page's start
//   if (pageCameFromErrorScreen()) ...      // the launcher, on that page

import { navigateToIndexHtml } from '../navigation/navigate';

const MARK_KEY = 'quillmar:openedFromErrorScreen';

let cameFromErrorScreen = false;

/** Loads the page of `href`, marked as opened from the error screen. */
export function leaveErrorScreenFor(href: string): void {
  try {
    sessionStorage.setItem(MARK_KEY, '1');
  } catch {
    // Storage blocked: the page mounts as usual.
  }
  navigateToIndexHtml(href, false);
}

/** Reads and removes the mark: it holds for the first page loaded after the error screen only. */
export function takeErrorScreenMark(): void {
  try {
    cameFromErrorScreen = sessionStorage.getItem(MARK_KEY) === '1';
    sessionStorage.removeItem(MARK_KEY);
  } catch {
    cameFromErrorScreen = false;
  }
}

export function pageCameFromErrorScreen(): boolean {
  return cameFromErrorScreen;
}
