// A build of the web UI for a suite, with the API base pointed at the fake service.
import { execFileSync } from 'node:child_process';

import { uiDir } from './deps.mjs';

export function buildUi(outDir, apiBaseUrl) {
  execFileSync('npm', ['run', '--silent', 'build'], {
    cwd: uiDir,
    env: { ...process.env, QM_UI_OUT_DIR: outDir, QM_API_BASE_URL: apiBaseUrl, VITE_CONFIG_NATIVE_IGNORE_WARNING: 'true' },
    stdio: ['ignore', 'ignore', 'inherit'],
    timeout: 180_000,
  });
}
