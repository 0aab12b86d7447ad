// Texts of the sign-in flows: the UI text table's, with the English of any key it does not have yet.
import { translate } from '../i18n/translate';

const EN: Record<string, string> = {
  'platforms.oauth.steamIncomplete': 'Steam sign-in did not complete. Try again.',
  'platforms.oauth.discordLinkFailed': 'Discord connection failed ({detail}).',
  'platforms.oauth.discordLinkIncomplete': 'Discord connection did not complete. Try again.',
  'platforms.oauth.steamConnected': 'Steam account connected!',
  'platforms.oauth.steamTimeout': 'Steam sign-in timed out. Try again.',
  'platforms.oauth.steamWindowFailed': 'Could not open the Steam login window.',
  'platforms.oauth.steamApiFailed': 'Could not reach Quillmar API for Steam login.',
  'platforms.oauth.epicUrlFailed': 'Could not load Epic login URL.',
  'platforms.oauth.epicConnected': 'Epic Games account connected!',
  'platforms.oauth.epicTimeout': 'Epic login timeout: window closed or time limit exceeded.',
  'platforms.oauth.epicIncomplete': 'Could not complete Epic login.',
  'platforms.oauth.discordLinkTimeout': 'Discord sign-in timed out.',
  'platforms.oauth.discordLinkWindowFailed': 'Could not open the Discord login window.',
  'auth.errors.discordNotConfigured': 'Discord sign-in is not available right now. Try email sign-in or try again later.',
  'auth.discord.oauth.cancelled': 'Discord sign-in was cancelled.',
  'auth.discord.oauth.noAuthorizationData': 'Discord sign-in did not return authorization data.',
  'auth.discord.oauth.noVerifier': 'Discord sign-in session expired. Close Quillmar completely, reopen it, and try again.',
  'auth.discord.oauth.exchangeFailed': 'Discord sign-in failed. Check your connection and try again.',
  'auth.discord.oauth.signInFailed': 'Discord sign-in failed.',
  'auth.discord.oauth.noSession': 'Discord sign-in did not return a session.',
  'auth.discord.oauth.invalidAccessToken': 'Discord sign-in returned an invalid access token. Close Quillmar completely, reopen it, and try again.',
  'auth.discord.oauth.invalidRefreshToken': 'Discord sign-in returned an invalid refresh token. Close Quillmar completely, reopen it, and try again.',
  'auth.errors.sessionExpired': 'Session expired. Sign out, sign in again.',
  'auth.errors.steamEmptyUrl': 'Could not start Steam sign-in. Try again.',
  'auth.errors.sessionExpiredSteam': 'Session expired. Sign out, sign in again, then connect Steam.',
  'auth.errors.sessionExpiredEpic': 'Session expired. Sign out, sign in again, then connect Epic Games.',
  'auth.errors.steamAlreadyLinked': 'This Steam account is already linked to another Quillmar user.',
  'auth.errors.steamLinkFailed': 'Steam sign-in did not complete. Try again.',
  'auth.errors.steamNotConfigured': 'Steam linking is not available right now. Try again later or use email sign-in.',
  'auth.errors.steamLinkRetry': 'Steam link failed. Try again from Settings → Stores.',
};

export function t(key: string, vars?: Record<string, string | number>): string {
  const shared = translate(key, vars);
  if (shared !== key) return shared;
  let s = EN[key] ?? key;
  if (vars) for (const [k, v] of Object.entries(vars)) s = s.split(`{${k}}`).join(String(v));
  return s;
}
