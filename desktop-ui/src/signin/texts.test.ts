// A key missing from the text table shows as the key itself, so every key the sign-in screens
// name in their sources must be in the table, and the texts they show must read as written here.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

// The whole table: the keys come from reading the sources, so no screen module is imported to load their texts.
import '../i18n/texts.en';
import { translate } from '../i18n/translate';

function sources(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const p = join(dir, name);
    if (statSync(p).isDirectory()) return sources(p);
    return /\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) ? [p] : [];
  });
}

// The wording the sign-in screens show, as the product words it.
const TEXTS: [string, string][] = [
  ['auth.discord.connecting', 'Connecting to Discord…'],
  ['auth.discord.continue', 'Continue with Discord'],
  ['auth.discord.oauth.cancelled', 'Discord sign-in was cancelled.'],
  ['auth.discord.oauth.exchangeFailed', 'Discord sign-in failed. Check your connection and try again.'],
  ['auth.discord.oauth.noAuthorizationData', 'Discord sign-in did not return authorization data.'],
  ['auth.discord.oauth.noVerifier', 'Discord sign-in session expired. Close Quillmar completely, reopen it, and try again.'],
  ['auth.discord.oauth.signInFailed', 'Discord sign-in failed.'],
  ['auth.errors.captchaMisconfigured', 'Security check is required but the app is not configured correctly. Try again later or contact support.'],
  ['auth.errors.captchaRequired', 'Complete the security check to continue.'],
  ['auth.errors.discordFailed', 'Discord sign-in failed. Please try again.'],
  ['auth.errors.discordNotConfigured', 'Discord sign-in is not available right now. Try email sign-in or try again later.'],
  ['auth.errors.discordSignInFailed', 'Discord sign-in failed. Please try again.'],
  ['auth.errors.discordUnavailable', 'Discord sign-in is not available. Check your connection and try again.'],
  ['auth.errors.displayNameMin', 'Display name must be at least 2 characters.'],
  ['auth.errors.enterEmail', 'Enter your email address.'],
  ['auth.errors.enterPassword', 'Enter your password.'],
  ['auth.errors.enterValidEmail', 'Enter a valid email address.'],
  ['auth.errors.forgotPasswordFailed', 'We could not process this request. Please check your email address and try again.'],
  ['auth.errors.passwordRequirements', 'Password does not meet the requirements.'],
  ['auth.errors.sessionExpired', 'Session expired. Sign out, sign in again.'],
  ['auth.errors.sessionExpiredEpic', 'Session expired. Sign out, sign in again, then connect Epic Games.'],
  ['auth.errors.sessionExpiredSteam', 'Session expired. Sign out, sign in again, then connect Steam.'],
  ['auth.errors.signInFailed', 'Sign-in failed. Please try again.'],
  ['auth.errors.steamAlreadyLinked', 'This Steam account is already linked to another Quillmar user.'],
  ['auth.errors.steamEmptyUrl', 'Could not start Steam sign-in. Try again.'],
  ['auth.errors.steamLinkFailed', 'Steam sign-in did not complete. Try again.'],
  ['auth.errors.steamLinkRetry', 'Steam link failed. Try again from Settings → Stores.'],
  ['auth.errors.steamNotConfigured', 'Steam linking is not available right now. Try again later or use email sign-in.'],
  ['auth.forgotPassword.doneBody', 'If an account exists for that address, we have sent password reset instructions.'],
  ['auth.forgotPassword.doneTitle', 'Check your email'],
  ['auth.forgotPassword.submit', 'Send reset link'],
  ['auth.forgotPassword.title', 'Forgot password'],
  ['auth.legal.and', 'and'],
  ['auth.login.submit', 'Sign in'],
  ['auth.login.subtitle', 'Sign in to your Quillmar account.'],
  ['auth.login.title', 'Sign in'],
  ['auth.register.confirmEmailBackToLogin', 'Back to sign in'],
  ['auth.register.confirmEmailBody', 'We sent a confirmation link to your inbox. Confirm your email, then sign in from this app.'],
  ['auth.register.confirmEmailTitle', 'Check your email'],
  ['auth.register.createFailed', 'Could not create account. Please try again.'],
  ['auth.register.inviteHintPrefilled', 'Friend invite detected. Email pre-filled from your invite.'],
  ['auth.register.inviteInvalid', 'That invite link is invalid or expired. You can still create an account below.'],
  ['auth.register.passwordMismatch', 'Passwords must match.'],
  ['auth.register.passwordPolicy', 'Password must meet the requirements ({min}-{max} chars, upper and lower case, number, special character, no spaces).'],
  ['auth.register.signUp', 'Sign up'],
  ['auth.register.title', 'Create account'],
  ['auth.resetPassword.doneBody', 'You can sign in with your new password.'],
  ['auth.resetPassword.doneTitle', 'Password updated'],
  ['auth.resetPassword.invalidLink', 'Invalid or missing reset link. Open the link from your email again.'],
  ['auth.resetPassword.mismatch', 'Passwords do not match.'],
  ['auth.resetPassword.submit', 'Update password'],
  ['auth.resetPassword.title', 'Set new password'],
  ['auth.resetPassword.updateFailed', 'Could not update password. Try a new link from your email.'],
  ['auth.resetPassword.waitingBody', 'Open this page from the link in your password email. If the link is expired, request a new one from the sign-in screen.'],
  ['auth.resetPassword.waitingTitle', 'Waiting for reset link'],
  ['common.lastSync', 'Last sync: {when}'],
  ['common.loading', 'Loading…'],
  ['common.syncLibrary', 'Sync library'],
  ['common.syncing', 'Syncing…'],
  ['platforms.epicWaitingTitle', 'Epic login: waiting for code'],
  ['platforms.librarySynced', 'Library synced!'],
  ['platforms.oauth.discordLinkFailed', 'Discord connection failed ({detail}).'],
  ['platforms.oauth.discordLinkIncomplete', 'Discord connection did not complete. Try again.'],
  ['platforms.oauth.discordLinkTimeout', 'Discord sign-in timed out.'],
  ['platforms.oauth.discordLinkWindowFailed', 'Could not open the Discord login window.'],
  ['platforms.oauth.epicIncomplete', 'Could not complete Epic login.'],
  ['platforms.oauth.epicTimeout', 'Epic login timeout: window closed or time limit exceeded.'],
  ['platforms.oauth.epicUrlFailed', 'Could not load Epic login URL.'],
  ['platforms.oauth.steamApiFailed', 'Could not reach Quillmar API for Steam login.'],
  ['platforms.oauth.steamIncomplete', 'Steam sign-in did not complete. Try again.'],
  ['platforms.oauth.steamTimeout', 'Steam sign-in timed out. Try again.'],
  ['platforms.oauth.steamWindowFailed', 'Could not open the Steam login window.'],
  ['platforms.openingSteam', 'Opening Steam…'],
  ['platforms.signInEpic', 'Sign in with Epic Games'],
  ['platforms.signInSteam', 'Sign in with Steam'],
  ['platforms.signingInEpic', 'Signing in…'],
  ['platforms.steamSynced', 'Steam library synced!'],
  ['platforms.syncPlatformLibrary', 'Sync {platform} library'],
];

describe('sign-in texts', () => {
  const here = import.meta.dirname;
  const keys = new Set<string>();
  for (const file of [...sources(here), ...sources(join(here, '../oauth'))]) {
    for (const m of readFileSync(file, 'utf8').matchAll(/\bt\(\s*'([a-zA-Z]+(?:\.[a-zA-Z0-9]+)+)'/g)) keys.add(m[1]);
  }

  it('finds the keys it checks', () => {
    expect(keys.size).toBeGreaterThan(60);
  });

  it.each([...keys].sort())('%s is in the table', (key) => {
    expect(translate(key)).not.toBe(key);
  });

  it.each(TEXTS)('%s reads %j', (key, text) => {
    expect(keys.has(key), `${key} is named by the sign-in screens`).toBe(true);
    expect(translate(key)).toBe(text);
  });
});
