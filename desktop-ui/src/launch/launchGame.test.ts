import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { entry, source } from '../library/testFixtures';
import type { LaunchedEventDetail } from '../library/types';
import { installFakeApi, json, type FakeApi } from '../testing/fakeApi';
import { installFakeShell, removeFakeShell } from '../testing/fakeShell';
import { configureDiagnostics, resetDiagnosticsForTest, type DiagLogRecord } from '../diagnostics/logger';
import { getLaunchErrorWithHint } from '../library/launchSources';
import { abortLaunchForGame, launchLibraryEntry, LaunchInProgressError, QUILLMAR_LAUNCHED } from './launchGame';

let fake: FakeApi;
const apiCalls = () => fake.seen.map((r) => ({ method: r.method, path: r.url.pathname, body: r.body }));
let launched: LaunchedEventDetail[] = [];
const onLaunched = (e: Event) => launched.push((e as CustomEvent<LaunchedEventDetail>).detail);

beforeEach(() => {
  fake = installFakeApi({ fallback: () => json(200, null) });
  launched = [];
  window.addEventListener(QUILLMAR_LAUNCHED, onLaunched);
});
afterEach(() => {
  window.removeEventListener(QUILLMAR_LAUNCHED, onLaunched);
  removeFakeShell();
  resetDiagnosticsForTest();
});

const localGame = entry({
  launchSources: [source({ kind: 'LOCAL_FILE', executablePath: 'bin\\x.exe', workingDir: 'E:\\Games\\X\\', launchArgs: '  ' })],
});

describe('local launch', () => {
  it('passes the stored path to the shell and watches the joined one', async () => {
    const { calls } = installFakeShell(() => ({ pid: 4242 }));
    const order: string[] = [];
    await launchLibraryEntry(localGame, {
      onLaunchRecorded: () => order.push('recorded'),
      onLaunchCompleted: () => order.push('completed'),
    });
    expect(calls).toEqual([
      { cmd: 'launch_game', args: { payload: { kind: 'local', executable_path: 'bin\\x.exe', working_dir: 'E:\\Games\\X\\', launch_args: null } } },
    ]);
    expect(apiCalls()).toEqual([{ method: 'POST', path: '/games/ug-1/record-launch', body: undefined }]);
    expect(launched).toEqual([
      { userGameId: 'ug-1', gameTitle: 'Hollow Pines', source: 'LOCAL', pid: 4242, watchExePath: 'E:\\Games\\X\\bin\\x.exe' },
    ]);
    expect(order).toEqual(['recorded', 'completed']);
  });

  it('fails outside the desktop app without asking anything', async () => {
    await expect(launchLibraryEntry(localGame)).rejects.toThrow('Launching local games requires the Quillmar desktop app');
    expect(apiCalls()).toEqual([]);
    expect(launched).toEqual([]);
  });

  it('a launch the user declined in the shell ends quietly: logged as declined, nothing recorded or announced', async () => {
    const records: DiagLogRecord[] = [];
    resetDiagnosticsForTest();
    configureDiagnostics({ sink: (r) => void records.push(r) });
    installFakeShell(() => {
      throw { kind: 'cancelled', message: 'Launch cancelled: this program was not confirmed on this device.' };
    });
    await launchLibraryEntry(localGame);
    expect(records.map((r) => [r.level, r.module, r.event])).toEqual([
      ['INFO', 'ui.launch', 'launch_started'],
      ['INFO', 'ui.ipc', 'invoke_cancelled'],
      ['INFO', 'ui.launch', 'launch_cancelled'],
    ]);
    expect(records[2].context).toMatchObject({ userGameId: 'ug-1' });
    expect(apiCalls()).toEqual([]);
    expect(launched).toEqual([]);
    installFakeShell(() => ({ pid: 1 }));
    await launchLibraryEntry(localGame);
    expect(launched).toHaveLength(1);
  });

  it('passes the shell error on and frees the slot', async () => {
    installFakeShell(() => {
      throw new Error('Executable not found: E:\\Games\\X\\bin\\x.exe');
    });
    await expect(launchLibraryEntry(localGame)).rejects.toThrow('Executable not found');
    installFakeShell(() => ({ pid: 1 }));
    await launchLibraryEntry(localGame);
    expect(launched).toHaveLength(1);
  });
});

// The shell's bridge rejects with the shell's error text itself, a plain string: that text is
// what the user reads in the hint.
describe('the hint after a failed launch', () => {
  it.each<[string, ReturnType<typeof entry>, string, string]>([
    [
      'a local game whose file is missing',
      localGame,
      'Executable not found: E:\\Games\\X\\bin\\x.exe',
      'Executable not found: E:\\Games\\X\\bin\\x.exe Check the .exe path and working directory in game details.',
    ],
    [
      'a Steam game without the Steam client',
      entry({ steamAppId: 440, launchSources: [source({ executablePath: 'C:\\Steam\\tf.exe' })] }),
      'Launcher "xdg-open" "steam://rungameid/440" failed with exit status: 4',
      'Launcher "xdg-open" "steam://rungameid/440" failed with exit status: 4 Check the default launch source in game details.',
    ],
  ])('%s carries the shell\'s text', async (_n, e, shellText, hint) => {
    const shell = installFakeShell((cmd) => (cmd === 'resolve_steam_app_executable' ? 'C:\\Steam\\tf.exe' : null));
    shell.failing.set('launch_game', shellText);
    const error = await launchLibraryEntry(e).then(
      () => null,
      (err: unknown) => err,
    );
    expect(getLaunchErrorWithHint(error, e)).toBe(hint);
  });
});

describe('launch slots', () => {
  it('refuses a second launch of the same game while the first is in flight', async () => {
    let finish!: (v: unknown) => void;
    installFakeShell(() => new Promise((r) => (finish = r)));
    const first = launchLibraryEntry(localGame);
    await vi.waitFor(() => expect(finish).toBeTypeOf('function'));
    const second = launchLibraryEntry(localGame);
    await expect(second).rejects.toBeInstanceOf(LaunchInProgressError);
    await expect(second).rejects.toMatchObject({ name: 'LaunchInProgressError', userGameId: 'ug-1', message: 'This game is already launching.' });
    finish({ pid: 7 });
    await first;
    expect(launched.map((d) => d.pid)).toEqual([7]);
  });

  it('after an abort a new launch starts and the old one neither records nor announces', async () => {
    const pending: ((v: unknown) => void)[] = [];
    installFakeShell(() => new Promise((r) => pending.push(r)));
    const first = launchLibraryEntry(localGame);
    await vi.waitFor(() => expect(pending).toHaveLength(1));
    abortLaunchForGame('ug-1');
    const second = launchLibraryEntry(localGame);
    await vi.waitFor(() => expect(pending).toHaveLength(2));
    pending[0]({ pid: 1 });
    await first;
    expect(apiCalls()).toEqual([]);
    expect(launched).toEqual([]);
    // The old launch ending must not free the new launch's slot.
    await expect(launchLibraryEntry(localGame)).rejects.toBeInstanceOf(LaunchInProgressError);
    pending[1]({ pid: 2 });
    await second;
    expect(launched.map((d) => d.pid)).toEqual([2]);
  });

  it.each([
    ['no source', entry({ launchSources: [] }), 'No launch source configured.'],
    ['catalogue only', entry({ launchSources: [source({ kind: 'QUILLMAR_SEED' })] }), 'This entry is catalog-only. There is no install to launch.'],
    ['xbox without a title id', entry({ xboxTitleId: null, launchSources: [source({ kind: 'XBOX' })] }), 'Missing game identifier for XBOX.'],
  ])('%s fails with a text for the user', async (_name, e, text) => {
    installFakeShell(() => null);
    await expect(launchLibraryEntry(e)).rejects.toThrow(text);
  });
});

describe('store launch', () => {
  it('epic "ns:" fails with the missing identifier', async () => {
    installFakeShell(() => 'C:\\Epic\\game.exe');
    const e = entry({ epicCatalogId: 'ns:', launchSources: [source({ kind: 'EPIC', executablePath: 'C:\\Epic\\game.exe' })] });
    await expect(launchLibraryEntry(e)).rejects.toThrow('Missing game identifier for EPIC.');
  });

  it('steam without a detected executable opens the install URI and still announces', async () => {
    const { calls } = installFakeShell(() => null);
    await launchLibraryEntry(entry({ steamAppId: 440 }));
    expect(calls).toEqual([
      { cmd: 'resolve_steam_app_executable', args: { steamAppId: 440 } },
      { cmd: 'launch_game', args: { payload: { kind: 'uri', uri: 'steam://install/440' } } },
    ]);
    expect(launched).toEqual([{ userGameId: 'ug-1', gameTitle: 'Hollow Pines', source: 'STEAM', pid: null, watchExePath: null }]);
  });

  it('clears a stored path whose file is gone and installs instead', async () => {
    const { calls } = installFakeShell((cmd) => (cmd === 'is_existing_file_path' ? false : null));
    const e = entry({ epicCatalogId: 'ns:item', launchSources: [source({ id: 's9', kind: 'EPIC', executablePath: 'C:\\old.exe' })] });
    await launchLibraryEntry(e);
    expect(calls.map((c) => c.cmd)).toEqual(['resolve_store_executable', 'is_existing_file_path', 'launch_game']);
    expect(calls[0].args).toEqual({ payload: { kind: 'epic', epic_catalog_id: 'ns:item' } });
    expect(calls[2].args).toEqual({ payload: { kind: 'uri', uri: 'com.epicgames.launcher://apps/item?action=install&silent=true' } });
    expect(launched[0].watchExePath).toBeNull();
    expect(apiCalls()).toContainEqual({ method: 'PATCH', path: '/library/launch-sources/s9/executable-path', body: { executablePath: '' } });
  });

  it('keeps a stored path when the shell cannot tell whether its file exists', async () => {
    const { calls } = installFakeShell((cmd) => {
      if (cmd === 'is_existing_file_path') throw new Error('access denied');
      return null;
    });
    const e = entry({ epicCatalogId: 'ns:item', launchSources: [source({ id: 's9', kind: 'EPIC', executablePath: 'C:\\old.exe' })] });
    await launchLibraryEntry(e);
    expect(calls[2].args).toEqual({ payload: { kind: 'uri', uri: 'com.epicgames.launcher://apps/item?action=launch&silent=true' } });
    expect(apiCalls().filter((c) => c.method === 'PATCH')).toEqual([]);
    expect(launched[0].watchExePath).toBe('C:\\old.exe');
  });

  it('saves a newly discovered executable and watches it', async () => {
    const { calls } = installFakeShell((cmd) => (cmd === 'resolve_steam_app_executable' ? '  C:\\Steam\\tf.exe ' : { pid: null }));
    await launchLibraryEntry(entry({ steamAppId: 440 }));
    expect(calls[1]).toEqual({ cmd: 'launch_game', args: { payload: { kind: 'steam', steam_app_id: 440 } } });
    expect(apiCalls()).toContainEqual({ method: 'PATCH', path: '/library/launch-sources/src-1/executable-path', body: { executablePath: 'C:\\Steam\\tf.exe' } });
    expect(launched[0].watchExePath).toBe('C:\\Steam\\tf.exe');
  });

  it('a failed lookup keeps the stored path', async () => {
    const { calls } = installFakeShell((cmd) => {
      if (cmd === 'resolve_store_executable') throw new Error('registry unreadable');
      return null;
    });
    await launchLibraryEntry(entry({ gogProductId: 12, launchSources: [source({ kind: 'GOG', executablePath: 'C:\\GOG\\g.exe' })] }));
    expect(calls[1].args).toEqual({ payload: { kind: 'uri', uri: 'goggalaxy://openGameView/12' } });
    expect(launched[0].watchExePath).toBe('C:\\GOG\\g.exe');
    expect(apiCalls().filter((c) => c.method === 'PATCH')).toEqual([]);
  });

  it('xbox is never looked up in the shell', async () => {
    const { calls } = installFakeShell(() => null);
    await launchLibraryEntry(entry({ xboxTitleId: 'ABC', launchSources: [source({ kind: 'XBOX' })] }));
    expect(calls).toEqual([{ cmd: 'launch_game', args: { payload: { kind: 'uri', uri: 'ms-xbl-ABC://' } } }]);
  });
});
