// Play time on the real program for games whose launcher starts them in the background (setsid,
// a double fork) and exits: the session lasts as long as the game, also when the program is
// killed and started again meanwhile. Each test reports the time the fake service ends up with
// beside the game's real play time; the page's monotonic clock is moved past the watch's grace,
// after which a game no longer followed would be ended within four polls.
import assert from 'node:assert/strict';
import { mkdtemp, readlink } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { startFakeApi } from '../lib/fake-api.mjs';
import * as game from '../lib/real-game.mjs';
import { accessTokenFor, eventually } from '../lib/real-wait.mjs';
import { e2eApiPort, startShellProgram } from '../lib/shell-program.mjs';

const { user: USER, refresh: REFRESH } = game.player('launchers');
// Four idle polls of 3 s end a session whose game is no longer seen.
const FOUR_POLLS_MS = 13_000;

let api;
let shell;
let home;
const games = {};

const seconds = (ms) => Math.round(ms / 100) / 10;
const startsOf = (entry) => api.requestsTo('POST', '/telemetry/play-sessions').filter((r) => r.json?.userGameId === entry.userGameId);
const endOf = (entry) => api.requestsTo('POST', `/telemetry/play-sessions/ps-${entry.userGameId.slice(3)}-1/end`)[0];
const wait = (ms) => new Promise((r) => setTimeout(r, ms));

before(async () => {
  api = await startFakeApi({ port: e2eApiPort, lifetimeMs: 900_000 });
  home = await mkdtemp(join(process.env.QM_TEST_TMP || tmpdir(), 'qm-e2e-launchers-home-'));
  games.setsid = await game.localGame(join(home, 'games', 'harbor'), 'bg1', 'Quiet Harbor', 'setsid');
  games.doubleFork = await game.localGame(join(home, 'games', 'fork'), 'bg2', 'Long Fork', 'doubleFork');
  game.answerLibrary(api, USER, Object.values(games).map((g) => g.entry));
  shell = await startShellProgram({ home });
  await game.openGamesSignedIn(shell.driver, { token: accessTokenFor(USER.id), refresh: REFRESH });
});

after(() => game.endGameSuite({ shell, api, home }));

describe('games that outlive their launcher', () => {
  for (const [how, label, restart] of [
    ['setsid', 'setsid', true],
    ['doubleFork', 'a double fork', false],
  ]) {
    it(`a game started with ${label} is tracked until it exits${restart ? ', also across a restart of the program' : ''}`, async (t) => {
      const { entry } = games[how];
      const { pid, launched, launchedAt } = await game.playLocal(shell, api, games[how], 1);
      await eventually(() => !game.alive(launched), 'the launcher to exit');
      await game.moveClock(shell.driver, game.GRACE_MS + 10_000 - (Date.now() - launchedAt));
      await wait(FOUR_POLLS_MS);
      assert.equal(endOf(entry), undefined, 'the session went on while the game ran');

      if (restart) {
        // Among the pids it found, the page keeps the one that stands for the launch's group.
        const { watch } = await game.storedSession(shell.driver);
        const names = await Promise.all(watch.knownPids.map((p) => readlink(`/proc/${p}/exe`).then(basename, () => null)));
        assert.ok(names.includes('quillmar-launch-keeper'), `the stored pids ${watch.knownPids} name the launch's group`);
        await game.killAndRestart(shell);
        await game.bannerShown(shell.driver, entry.title);
        await wait(FOUR_POLLS_MS);
        assert.equal(endOf(entry), undefined, 'the session went on after the restart');
        assert.equal(startsOf(entry).length, 1, 'no session was started again');
      }

      process.kill(pid, 'SIGTERM');
      await eventually(() => !game.alive(pid), 'the game to exit');
      const playEnd = Date.now();
      const end = await game.serviceSees(api, () => endOf(entry), 'the end of the session', 40_000);
      t.diagnostic(
        `a launcher that starts its game with ${label} and exits${restart ? ', the program killed and restarted' : ''}: ` +
          `played ${seconds(playEnd - launchedAt)} s; the service has ${seconds(end.at - startsOf(entry)[0].at)} s`,
      );
    });
  }
});
