// Serves a built web UI the way the shell serves its embedded copy: the same path fallbacks
// ("/login/" -> "/login/index.html", unknown paths -> "/index.html"), the same content types
// and the shell's own content security policy on every page. Loopback only.
import { execFileSync } from 'node:child_process';
import { readFile, stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import { extname, join, normalize, resolve, sep } from 'node:path';

import { buildDir } from './deps.mjs';

const TYPES = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.css': 'text/css',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
  '.json': 'application/json',
};

/** The policy the shell sends, printed by a helper built with the shell's library. */
export function shellPagePolicy() {
  return execFileSync(join(buildDir, 'e2e_page_policy'), { encoding: 'utf8' }).trim();
}

async function isFile(p) {
  try {
    return (await stat(p)).isFile();
  } catch {
    return false;
  }
}

export async function startPageServer({ root, policy = shellPagePolicy() }) {
  const base = resolve(root);
  const server = createServer(async (req, res) => {
    let path = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname).replace(/\/+$/, '');
    path = path === '' ? 'index.html' : path.slice(1);
    const candidates = [path, `${path}.html`, `${path}/index.html`, 'index.html'];
    for (const c of candidates) {
      const file = normalize(join(base, c));
      if (file !== base && !file.startsWith(base + sep)) continue;
      if (!(await isFile(file))) continue;
      const type = TYPES[extname(file)] || 'text/html';
      const headers = { 'Content-Type': type, 'Access-Control-Allow-Origin': 'quillmar-app://localhost', 'Cache-Control': 'no-store' };
      if (file.endsWith('.html')) headers['Content-Security-Policy'] = policy;
      res.writeHead(200, headers).end(await readFile(file));
      return;
    }
    res.writeHead(500, { 'Content-Type': 'text/plain' }).end('Asset not found: /index.html');
  });
  await new Promise((r, j) => {
    server.once('error', j);
    server.listen(0, '127.0.0.1', r);
  });
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}`,
    policy,
    stop: () =>
      new Promise((r) => {
        server.closeAllConnections?.();
        server.close(() => r());
      }),
  };
}
