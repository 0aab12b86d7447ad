// What runs beside the session itself after a sign-in and at sign-out: the launcher warm-up, which
// lives above this layer. The page root installs it, as it installs the API's bearer and 401 hooks;
// without it (a test of the sign-in code alone) nothing more runs.

export interface SignInHooks {
  /** After every sign-in, and at start-up when a user is cached and an access token is present. */
  afterSignIn(userId: string): void;
  /** At sign-out and in the clean-up after the session was declared invalid. */
  afterSignOut(): void;
}

let hooks: SignInHooks | null = null;

export function setSignInHooks(given: SignInHooks | null): void {
  hooks = given;
}

export function afterSignIn(userId: string): void {
  hooks?.afterSignIn(userId);
}

export function afterSignOut(): void {
  hooks?.afterSignOut();
}
