// A fake of the Quillmar service API for the end-to-end suites: loopback only, answers scripted
// per endpoint, CORS as the real service sends it (paging totals exposed), and a log of every
// request with the time it arrived (`at`, Unix ms). It stops by itself after `lifetimeMs` and
// refuses requests beyond `maxRequests`.
import { createServer } from 'node:http';

export const PAGING_TOTAL_HEADERS = ['x-library-total', 'x-friends-total', 'x-sessions-total'];

/**
 * answer(method, path, reply): reply is {status, body (JSON, text or a Buffer), headers, delayMs, times} or a function
 * (request) => reply, or a promise of one (a request held until the test lets it go). Replies for
 * one endpoint are used in order; one with `times` is used that many times, the last one stays.
 * `path` is matched without the query. `port` 0 takes a free one; the real-program suite passes
 * the fixed port its build of the program was given.
 */
export async function startFakeApi({ lifetimeMs = 180_000, maxRequests = 5_000, port: listenPort = 0 } = {}) {
  const scripts = new Map();
  const requests = [];
  const key = (method, path) => `${method.toUpperCase()} ${path}`;

  function nextReply(req) {
    const list = scripts.get(key(req.method, req.path));
    if (!list || list.length === 0) {
      return { status: 404, body: { message: `No answer scripted for ${req.method} ${req.path}` } };
    }
    const head = list[0];
    if (head.times !== undefined) {
      head.times -= 1;
      if (head.times <= 0 && list.length > 1) list.shift();
    }
    return typeof head.reply === 'function' ? head.reply(req) : head.reply;
  }

  const server = createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', async () => {
      const url = new URL(req.url, 'http://127.0.0.1');
      const origin = req.headers.origin;
      const cors = {
        'Access-Control-Allow-Origin': origin || '*',
        'Access-Control-Allow-Methods': 'GET, POST, PUT, PATCH, DELETE, OPTIONS',
        'Access-Control-Allow-Headers': req.headers['access-control-request-headers'] || 'Authorization, Content-Type, Accept',
        'Access-Control-Expose-Headers': PAGING_TOTAL_HEADERS.join(', '),
        'Access-Control-Max-Age': '600',
        Vary: 'Origin',
      };
      if (req.method === 'OPTIONS') {
        res.writeHead(204, cors).end();
        return;
      }
      const body = Buffer.concat(chunks).toString('utf8');
      const entry = {
        at: Date.now(),
        method: req.method,
        path: url.pathname,
        query: Object.fromEntries(url.searchParams),
        headers: req.headers,
        body,
        json: (() => {
          try {
            return body ? JSON.parse(body) : undefined;
          } catch {
            return undefined;
          }
        })(),
      };
      requests.push(entry);
      if (requests.length > maxRequests) {
        res.writeHead(503, { ...cors, 'Content-Type': 'application/json' }).end('{"message":"fake API request limit reached"}');
        return;
      }
      const reply = await nextReply(entry);
      if (reply.delayMs) await new Promise((r) => setTimeout(r, reply.delayMs));
      const headers = { ...cors, ...(reply.headers || {}) };
      let payload = '';
      if (reply.body !== undefined) {
        // A Buffer goes out as it is (an image, say), with the content type its reply names.
        payload = typeof reply.body === 'string' || Buffer.isBuffer(reply.body) ? reply.body : JSON.stringify(reply.body);
        if (!Object.keys(headers).some((h) => h.toLowerCase() === 'content-type')) headers['Content-Type'] = 'application/json';
      }
      res.writeHead(reply.status ?? 200, headers).end(payload);
    });
  });

  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(listenPort, '127.0.0.1', resolve);
  });
  const { port } = server.address();
  const lifetime = setTimeout(() => api.stop(), lifetimeMs);
  lifetime.unref();

  const api = {
    port,
    url: `http://127.0.0.1:${port}`,
    requests,
    answer(method, path, reply, { times } = {}) {
      const k = key(method, path);
      if (!scripts.has(k)) scripts.set(k, []);
      scripts.get(k).push({ reply, times });
      return api;
    },
    reset() {
      scripts.clear();
      requests.length = 0;
    },
    requestsTo(method, path) {
      return requests.filter((r) => r.method === method.toUpperCase() && r.path === path);
    },
    stop() {
      clearTimeout(lifetime);
      server.closeAllConnections?.();
      return new Promise((resolve) => server.close(() => resolve()));
    },
  };
  return api;
}
