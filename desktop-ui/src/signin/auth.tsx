// What the sign-in pages use of the session layer, gathered so tests can script it.
import { setDiscordSignIn } from '../auth/AuthState';
import { pageRouter, shellRouterReplace } from '../navigation/navigate';
import { signInWithDiscord } from '../oauth/discord';

export { useAuth } from '../auth/AuthState';
export { consumeReauthMessage } from '../auth/tokenStore';
export { getCachedUser } from '../auth/userCache';
export { formatAuthFormApiError, getApiErrorMessage } from '../api';

// Discord sign-in goes through the shell's sign-in window.
setDiscordSignIn((options) => signInWithDiscord(options as { friendInviteToken?: string } | undefined));

/** Leaves the page for another route without adding a history entry. */
export function replaceRoute(path: string): void {
  shellRouterReplace(pageRouter, path);
}
