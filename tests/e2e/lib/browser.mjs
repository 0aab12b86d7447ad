// Headless Chromium from Debian driven by playwright-core: no browser download, a fresh
// profile, and nothing left running after close().
import { existsSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { requireDep } from './deps.mjs';
import { fakeBridgeScript } from './fake-bridge.mjs';

const CANDIDATES = ['/usr/bin/chromium-headless-shell', '/usr/lib/chromium/chromium-headless-shell', '/usr/bin/chromium'];
const FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

/** `contextOptions` go to the browser context as they are (for example `timezoneId`). */
export async function launchBrowser(contextOptions = {}) {
  const executablePath = process.env.QM_CHROMIUM || CANDIDATES.find((p) => existsSync(p));
  if (!executablePath) throw new Error('no Chromium found (install chromium-headless-shell)');
  const { chromium } = requireDep('playwright-core');
  const profile = await mkdtemp(join(process.env.QM_TEST_TMP || tmpdir(), 'qm-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath,
    headless: true,
    args: FLAGS,
    viewport: { width: 1280, height: 800 },
    timeout: 30_000,
    ...contextOptions,
  });
  return {
    context,
    /** A page with the fake bridge (shell: true) or without it (an ordinary browser). */
    async newPage({ shell = true, answers = {}, viewport } = {}) {
      const page = await context.newPage();
      if (viewport) await page.setViewportSize(viewport);
      const calls = [];
      // Uncaught page errors only: a screen's failed request to the fake API (unscripted
      // endpoints answer 404) is the screen's business, not a fault of the frame.
      const errors = [];
      page.on('pageerror', (e) => errors.push(e));
      if (shell) {
        await page.exposeBinding('__qmRecord', (_source, call) => void calls.push(call));
        await page.addInitScript({ content: fakeBridgeScript(answers) });
      }
      return { page, calls, errors, commands: () => calls.map((c) => c.cmd) };
    },
    async close() {
      try {
        await context.close();
      } finally {
        await rm(profile, { recursive: true, force: true });
      }
    },
  };
}

/** Waits until `predicate()` holds, polling; fails with `what` after `timeoutMs`. */
export async function waitFor(predicate, what, timeoutMs = 10_000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = await predicate();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}
