// The suites' npm packages live with the web UI (desktop-ui/node_modules), so they install with
// its lock file.
import { createRequire } from 'node:module';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
export const uiDir = resolve(repoRoot, 'desktop-ui');
export const buildDir = process.env.QM_BUILD_DIR || resolve(repoRoot, 'build');

const requireUi = createRequire(resolve(uiDir, 'package.json'));
export const requireDep = (name) => requireUi(name);
