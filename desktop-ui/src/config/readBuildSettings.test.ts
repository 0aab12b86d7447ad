// @vitest-environment node
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';

import {
  buildSettingsFile,
  parseCmakeDefaults,
  readBuildSettings,
  settingsDefines,
  WEBUI_SETTING_NAMES,
} from './readBuildSettings';
import { API_BASE_URL, CAPTCHA_SITE_KEY } from './buildSettings';

describe('build settings', () => {
  it('reads the defaults of set(... CACHE ...) lines only', () => {
    const defaults = parseCmakeDefaults(
      [
        'set(QM_A "https://a.example" CACHE STRING "doc")',
        '  set(QM_B "" CACHE STRING "empty")',
        'set(QM_C "say \\"hi\\"" CACHE STRING "escaped")',
        'set(QM_D "not cached")',
        '# set(QM_E "commented" CACHE STRING "")',
      ].join('\n'),
    );
    expect([...defaults]).toEqual([
      ['QM_A', 'https://a.example'],
      ['QM_B', ''],
      ['QM_C', 'say "hi"'],
    ]);
  });

  it('has a default for every setting the web UI receives', () => {
    const settings = readBuildSettings(buildSettingsFile(resolve(import.meta.dirname, '../..')), {});
    expect(Object.keys(settings).sort()).toEqual([...WEBUI_SETTING_NAMES].sort());
    expect(settings.QM_API_BASE_URL).toMatch(/^https:\/\//);
    expect(settings.QM_CAPTCHA_SITE_KEY).toBe('');
  });

  it('takes the configured value from the environment over the default', () => {
    const settings = readBuildSettings(buildSettingsFile(resolve(import.meta.dirname, '../..')), {
      QM_API_BASE_URL: 'https://api.staging.example',
    });
    expect(settings.QM_API_BASE_URL).toBe('https://api.staging.example');
    expect(settingsDefines(settings).__QM_API_BASE_URL__).toBe('"https://api.staging.example"');
  });

  it('fails the build when a setting has no default', () => {
    const dir = mkdtempSync(join(tmpdir(), 'qm-settings-'));
    try {
      const file = join(dir, 'build_settings.cmake');
      writeFileSync(file, 'set(QM_API_BASE_URL "https://x" CACHE STRING "")\n');
      expect(() => readBuildSettings(file, {})).toThrow(/QM_WEB_SITE_URL/);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  it('reaches the page code as constants', () => {
    expect(API_BASE_URL).toMatch(/^https:\/\//);
    expect(typeof CAPTCHA_SITE_KEY).toBe('string');
  });
});
