// The root of the pages that offer "sign in with Discord" (login, register): the shared page root,
// with the Discord sign-in flow handed to the session layer first. The other pages carry none of
// the flow's code.
import type { ReactNode } from 'react';

import { setDiscordSignIn } from '../auth/useAuthActions';
import { signInWithDiscord, type DiscordSignInOptions } from '../oauth/discord';
import { mountPage } from './mount';

export function mountSignInPage(content: ReactNode): void {
  // Discord sign-in goes through the shell's sign-in window.
  setDiscordSignIn((options) => signInWithDiscord(options as DiscordSignInOptions | undefined));
  mountPage(content);
}
