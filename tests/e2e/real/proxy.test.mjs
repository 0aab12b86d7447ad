// The real program under a proxy of the environment (http_proxy, https_proxy, no no_proxy): the
// page's own requests to this machine, as the shell's, go straight to their host; nothing of
// them, an access token in a query included, passes the proxy. Here the service is the fake on
// 127.0.0.1 and the proxy a stand-in that records what reaches it and answers 502.
import assert from 'node:assert/strict';
import { chmod, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { buildDir } from '../lib/deps.mjs';
import { startFakeApi } from '../lib/fake-api.mjs';
import { e2eApiPort, startShellProgram } from '../lib/shell-program.mjs';
import { accessTokenFor, signInThroughForm } from '../lib/real-wait.mjs';

const USER = { id: 'u-e2e-proxy', email: 'ana@example.com', displayName: 'Ana Lima', avatarUrl: null, createdAt: '2026-01-01T00:00:00Z' };

let api;
let shell;
let proxy;
let wrapperDir;
const proxied = []; // what reached the proxy: "METHOD target"

before(async () => {
  proxy = createServer((req, res) => {
    proxied.push(`${req.method} ${req.url}`);
    res.writeHead(502);
    res.end();
  });
  proxy.on('connect', (req, socket) => {
    proxied.push(`CONNECT ${req.url}`);
    socket.end('HTTP/1.1 502 Bad Gateway\r\n\r\n');
  });
  await new Promise((r) => proxy.listen(0, '127.0.0.1', r));
  const proxyUrl = `http://127.0.0.1:${proxy.address().port}`;

  api = await startFakeApi({ port: e2eApiPort });
  const token = accessTokenFor(USER.id);
  api.answer('POST', '/auth/login', { body: { accessToken: token, refreshToken: `refresh-${USER.id}-0123456789`, user: USER } });
  api.answer('GET', '/auth/me', (req) => (req.headers.authorization === `Bearer ${token}` ? { body: USER } : { status: 401, body: {} }));
  api.answer('GET', '/games', { body: [], headers: { 'x-library-total': '0' } });
  // Only the program gets the proxy (WebKitWebDriver would send its own requests through it),
  // and its connection to the driver's inspector server stays direct: no_proxy names that one
  // address, host and port, so every other request to this machine would pass the proxy.
  wrapperDir = await mkdtemp(join(process.env.QM_TEST_TMP || tmpdir(), 'qm-proxied-'));
  const wrapper = join(wrapperDir, 'quillmar-proxied');
  const vars = ['http_proxy', 'https_proxy', 'HTTP_PROXY', 'HTTPS_PROXY'].map((v) => `${v}='${proxyUrl}'`).join(' ');
  await writeFile(
    wrapper,
    `#!/bin/sh\nexport ${vars} no_proxy="$WEBKIT_INSPECTOR_SERVER"\nexec '${join(buildDir, 'quillmar')}' "$@"\n`,
  );
  await chmod(wrapper, 0o755);
  shell = await startShellProgram({ binary: wrapper });
});

after(async () => {
  await shell?.stop();
  await api?.stop();
  await new Promise((r) => (proxy ? proxy.close(r) : r()));
  if (wrapperDir) await rm(wrapperDir, { recursive: true, force: true });
});

describe('a proxy of the environment', () => {
  it('sees none of the page\'s requests to this machine', async () => {
    await signInThroughForm(shell.driver, USER.email).catch((e) => {
      throw new Error(`${e.message}; what reached the proxy: ${JSON.stringify(proxied)}`);
    });
    assert.ok(api.requestsTo('POST', '/auth/login').length > 0, 'the sign-in reached the service directly');
    await new Promise((r) => setTimeout(r, 1000));
    assert.deepEqual(proxied, []);
  });
});
