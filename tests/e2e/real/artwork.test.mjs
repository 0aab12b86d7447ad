// Game artwork on the real program: a card's cover goes through the shell's artwork cache, and
// when the remote image cannot be shown the page shows the cached file through the asset
// protocol. The fake service hands the image only to the shell's downloader (and the page's
// policy does not let it load plain-http images anyway), so the page's try of the remote URL
// fails and the card must fall back to the local copy. An image host that accepts and never
// answers holds up only its own cover.
import assert from 'node:assert/strict';
import { access, readFile } from 'node:fs/promises';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { startFakeApi } from '../lib/fake-api.mjs';
import { e2eApiPort, invokeShell as invoke, startShellProgram } from '../lib/shell-program.mjs';
import { accessTokenFor, eventually } from '../lib/real-wait.mjs';

const USER = { id: 'u-e2e-art', email: 'ana@example.com', displayName: 'Ana Lima', avatarUrl: null, createdAt: '2026-01-01T00:00:00Z' };
const REFRESH = 'refresh-token-e2e-art-0123456789';
// A 2 x 3 PNG: small, and its size tells it apart from any placeholder.
const COVER_PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAADCAIAAAA2iEnWAAAAEElEQVR4nGM4UaEBRAwoFABcbQhxorYfuAAAAABJRU5ErkJggg==',
  'base64',
);

let api;
let shell;
let silentHost;
const silentSockets = new Set();

before(async () => {
  api = await startFakeApi({ port: e2eApiPort });
});

after(async () => {
  await shell?.stop();
  await api?.stop();
  for (const socket of silentSockets) socket.destroy();
  await new Promise((resolve) => (silentHost ? silentHost.close(resolve) : resolve()));
});

// A library entry with its cover at `coverUrl`.
function artEntry(n, coverUrl) {
  return {
    userGameId: `ug-art-${n}`,
    gameId: `g-art-${n}`,
    title: `Lantern Bay ${n}`,
    steamAppId: null,
    coverUrl,
    headerUrl: null,
    playtimeMinutes: 0,
    lastLaunchedAt: null,
    lastPlayedEndedAt: null,
    defaultLaunchSourceId: `ls-art-${n}`,
    launchPreferenceRequired: false,
    launchSources: [{ id: `ls-art-${n}`, kind: 'LOCAL_FILE', executablePath: '/nonexistent/lantern', workingDir: null, launchArgs: null, isDefault: true, label: null }],
  };
}

// Signs in on a fresh program and opens the library.
async function openLibrary() {
  await shell?.stop();
  shell = await startShellProgram();
  const { driver } = shell;
  await eventually(async () => (await driver.getCurrentUrl()).includes('/login/'), 'the sign-in page');
  await invoke(driver, 'auth_set_refresh_token', { token: REFRESH });
  await invoke(driver, 'auth_set_token', { token: accessTokenFor(USER.id) });
  await driver.get('quillmar-app://localhost/games/');
  return driver;
}

function cachedCover(gameId) {
  return join(shell.dirs.XDG_DATA_HOME, 'Quillmar', 'library', 'files', gameId, 'cover.jpg');
}

describe('artwork on the real program', () => {
  it('downloads the cover into the cache and shows the cached file when the remote image fails', async () => {
    const coverPath = '/art/g-art-1/cover.png';
    const entry = { ...artEntry(1, `${api.url}${coverPath}`), title: 'Lantern Bay' };
    api.answer('GET', '/auth/me', { body: USER });
    api.answer('GET', '/games', { body: [entry], headers: { 'x-library-total': '1' } });
    api.answer('GET', coverPath, (req) =>
      String(req.headers['user-agent'] || '').startsWith('Quillmar/')
        ? { body: COVER_PNG, headers: { 'Content-Type': 'image/png' } }
        : { status: 404, body: { message: 'not for browsers' } },
    );

    const driver = await openLibrary();

    // The card's image ends on the cached copy, loaded through the asset protocol.
    const shown = await eventually(
      () =>
        driver.executeScript(`
          const img = document.querySelector('[data-testid="game-card"] img');
          return img && img.complete && img.naturalWidth > 0 ? { src: img.src, w: img.naturalWidth, h: img.naturalHeight } : null;`),
      'the cover on the card',
      45_000,
    ).catch((e) => {
      throw new Error(`${e.message}; the service saw: ${api.requests.map((r) => `${r.method} ${r.path} (${r.headers['user-agent']})`).join(', ')}`);
    });
    assert.ok(shown.src.startsWith('asset://localhost/'), `the card shows ${shown.src}`);
    assert.deepEqual([shown.w, shown.h], [2, 3]);

    // The shell downloaded the cover once, into the game's folder of the artwork cache.
    const cached = cachedCover(entry.gameId);
    assert.deepEqual(await readFile(cached), COVER_PNG);
    assert.equal(decodeURIComponent(shown.src.slice('asset://localhost/'.length)), cached);
    const downloads = api.requestsTo('GET', coverPath).filter((r) => String(r.headers['user-agent']).startsWith('Quillmar/'));
    assert.equal(downloads.length, 1);
  });

  it('loads the other covers while one image host accepts and never answers', async () => {
    silentHost = createServer((socket) => {
      silentSockets.add(socket);
      socket.on('close', () => silentSockets.delete(socket));
    });
    await new Promise((resolve) => silentHost.listen(0, '127.0.0.1', resolve));
    const silentUrl = `http://127.0.0.1:${silentHost.address().port}/cover.png`;
    // The silent cover first: the page asks for it before the others.
    api.reset();
    const entries = [artEntry('silent', silentUrl), ...Array.from({ length: 7 }, (_, i) => artEntry(`s${i}`, `${api.url}/art/s${i}/cover.png`))];
    api.answer('GET', '/auth/me', { body: USER });
    api.answer('GET', '/games', { body: entries, headers: { 'x-library-total': String(entries.length) } });
    for (let i = 0; i < 7; i++) api.answer('GET', `/art/s${i}/cover.png`, { body: COVER_PNG, headers: { 'Content-Type': 'image/png' } });

    await openLibrary();
    const others = entries.slice(1).map((e) => e.gameId);
    const missing = async () => {
      const left = [];
      for (const id of others) await access(cachedCover(id)).catch(() => left.push(id));
      return left;
    };
    // Without the silent host they all come within a few seconds; its time-out is 90 s.
    await eventually(async () => (await missing()).length === 0, 'the covers of the other games', 30_000).catch(async (e) => {
      throw new Error(`${e.message}; still missing: ${(await missing()).join(', ')}; silent connections: ${silentSockets.size}`);
    });
    assert.ok(silentSockets.size >= 1, 'the shell never reached the silent host');
  });
});
