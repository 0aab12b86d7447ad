// Waiting on the real program, and a session token it will not try to refresh.

/** Polls `fn` every 200 ms until it returns something truthy, which it returns. */
export async function eventually(fn, what, timeoutMs = 30_000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    const v = await fn();
    if (v) return v;
    await new Promise((r) => setTimeout(r, 200));
  }
  throw new Error(`timed out waiting for ${what}`);
}

/** Waits until the program shows a page whose path starts with `path`; its URL. */
export const onPage = (driver, path) =>
  eventually(async () => {
    const u = await driver.getCurrentUrl();
    return new URL(u).pathname.startsWith(path) ? u : null;
  }, `the page ${path}`);

/** An access token for `sub` the page will not refresh during a test: its expiry is an hour away. */
export function accessTokenFor(sub) {
  const part = (o) => Buffer.from(JSON.stringify(o)).toString('base64url');
  return `${part({ alg: 'HS256' })}.${part({ exp: Math.floor(Date.now() / 1000) + 3600, sub })}.sig`;
}
