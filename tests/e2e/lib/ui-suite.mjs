// What most browser suites start with: the fake service API, a build of the web UI pointed at it,
// the page server and a browser. stop() ends what was started, also after a failed start.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, beforeEach } from 'node:test';

import { launchBrowser } from './browser.mjs';
import { buildUi } from './build-ui.mjs';
import { startFakeApi } from './fake-api.mjs';
import { startPageServer } from './page-server.mjs';

export async function startUiSuite(tag, { browserOptions } = {}) {
  const suite = { api: undefined, site: undefined, browser: undefined, outDir: undefined };
  suite.stop = async () => {
    await suite.browser?.close();
    await suite.site?.stop();
    await suite.api?.stop();
    if (suite.outDir) await rm(suite.outDir, { recursive: true, force: true });
  };
  try {
    suite.api = await startFakeApi();
    suite.outDir = await mkdtemp(join(process.env.QM_TEST_TMP || tmpdir(), `qm-webui-${tag}-`));
    buildUi(suite.outDir, suite.api.url);
    suite.site = await startPageServer({ root: suite.outDir });
    suite.browser = await launchBrowser(browserOptions);
  } catch (e) {
    await suite.stop();
    throw e;
  }
  return suite;
}

/**
 * The usual hooks of a suite file: the suite starts before its tests, the fake service is reset
 * before each test and everything stops after the last. Members are there once `before` ran.
 */
export function useUiSuite(tag, options) {
  const live = {};
  before(async () => {
    live.suite = await startUiSuite(tag, options);
    Object.assign(live, { api: live.suite.api, site: live.suite.site, browser: live.suite.browser });
  });
  after(() => live.suite?.stop());
  beforeEach(() => live.api.reset());
  return live;
}
