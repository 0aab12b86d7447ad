// Node side of the build: the deployment values built into the web UI. CMake passes the
// configured values in the environment; a build outside CMake (npm run build, the unit tests)
// takes the defaults of cmake/build_settings.cmake, so both read one source.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';

export const WEBUI_SETTING_NAMES = [
  'QM_API_BASE_URL',
  'QM_WEB_SITE_URL',
  'QM_SUPPORT_EMAIL',
  'QM_SIGNIN_SERVICE_URL',
  'QM_SIGNIN_PUBLISHABLE_KEY',
  'QM_CAPTCHA_SITE_KEY',
  'QM_CAPTCHA_HOST',
] as const;

export type WebUiSettings = Record<(typeof WEBUI_SETTING_NAMES)[number], string>;

/** The defaults of `set(NAME "value" CACHE ...)` lines. */
export function parseCmakeDefaults(text: string): Map<string, string> {
  const out = new Map<string, string>();
  for (const m of text.matchAll(/^\s*set\(\s*(QM_[A-Z0-9_]+)\s+"((?:[^"\\]|\\.)*)"\s+CACHE\b/gm)) {
    out.set(m[1], m[2].replace(/\\(.)/g, '$1'));
  }
  return out;
}

/** The settings file, from the web UI's own folder. */
export function buildSettingsFile(uiDir: string): string {
  return resolve(uiDir, '../cmake/build_settings.cmake');
}

export function readBuildSettings(
  settingsFile: string,
  env: Record<string, string | undefined> = process.env,
): WebUiSettings {
  const defaults = parseCmakeDefaults(readFileSync(settingsFile, 'utf8'));
  const out = {} as WebUiSettings;
  for (const name of WEBUI_SETTING_NAMES) {
    const value = env[name] ?? defaults.get(name);
    if (value === undefined) throw new Error(`build setting ${name} has no default in ${settingsFile}`);
    out[name] = value;
  }
  return out;
}

/** Vite `define` entries: each setting as the global constant __NAME__. */
export function settingsDefines(settings: WebUiSettings): Record<string, string> {
  return Object.fromEntries(Object.entries(settings).map(([k, v]) => [`__${k}__`, JSON.stringify(v)]));
}
