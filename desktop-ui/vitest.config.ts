import { defineConfig } from 'vitest/config';

import { buildSettingsFile, readBuildSettings, settingsDefines } from './src/config/readBuildSettings';

export default defineConfig({
  define: settingsDefines(readBuildSettings(buildSettingsFile(import.meta.dirname))),
  test: {
    root: import.meta.dirname,
    include: ['src/**/*.test.{ts,tsx}'],
    environment: 'jsdom',
    // A busy CI machine can stretch the heavier table tests well past the 5 s default.
    testTimeout: 30000,
    hookTimeout: 30000,
  },
});
