// The launcher warm-up after a sign-in and its reset at sign-out, handed to the session layer by the
// page root. The warm-up is loaded on first use: the sign-in pages start it after a sign-in but
// carry none of its code up front. A reset waits for a start still loading, so it comes after it.
import { setSignInHooks } from '../auth/signInHooks';

type Warm = typeof import('../library/warm');
let warm: Promise<Warm> | null = null;
const loadWarm = () => (warm ??= import('../library/warm'));

export function installLauncherWarmHooks(): void {
  setSignInHooks({
    afterSignIn: (userId) => void loadWarm().then((m) => m.startLauncherWarm(userId)),
    afterSignOut: () => {
      if (warm) void warm.then((m) => m.resetLauncherWarm());
    },
  });
}
