import { describe, expect, it } from 'vitest';

import {
  buildStoreLaunchUri,
  canLaunch,
  getDefaultLaunchSource,
  getLaunchErrorWithHint,
  launchBlockedKey,
  launchInstallStateQueryKeyParts,
  resolveLocalExecutablePath,
} from './launchSources';
import { entry, source } from './testFixtures';

describe('store launcher URIs', () => {
  it.each([
    ['EPIC', { epicCatalogId: 'ns:item' }, 'com.epicgames.launcher://apps/item?action=launch&silent=true'],
    ['EPIC', { epicCatalogId: 'item' }, 'com.epicgames.launcher://apps/item?action=launch&silent=true'],
    ['EPIC', { epicCatalogId: 'ns:' }, null],
    ['EPIC', { epicCatalogId: null }, null],
    ['STEAM', { steamAppId: 440 }, 'steam://rungameid/440'],
    ['STEAM', { steamAppId: null }, null],
    ['GOG', { gogProductId: 1207658924 }, 'goggalaxy://openGameView/1207658924'],
    ['XBOX', { xboxTitleId: '1E2F' }, 'ms-xbl-1E2F://'],
    // Only what a path segment cannot hold is percent-encoded: ":", "@" and the sub-delimiters stay.
    ['EA', { eaProductId: 'OFB-EAST:1' }, 'origin://launchgame/OFB-EAST:1'],
    ['EA', { eaProductId: " a@b!$&'()*+,;=c~ " }, "origin://launchgame/a@b!$&'()*+,;=c~"],
    ['UBISOFT', { ubisoftSpaceId: 'abc' }, 'uplay://launch/abc'],
    ['UBISOFT', { ubisoftSpaceId: 'a/../b?x' }, 'uplay://launch/a%2F..%2Fb%3Fx'],
    ['UBISOFT', { ubisoftSpaceId: 'a b#c%d[é]' }, 'uplay://launch/a%20b%23c%25d%5B%C3%A9%5D'],
  ] as const)('%s %j', (kind, ids, uri) => {
    expect(buildStoreLaunchUri(entry(ids), kind)).toBe(uri);
  });
});

describe('local executable path', () => {
  it.each([
    ['bin\\x.exe', 'E:\\Games\\X\\', 'E:\\Games\\X\\bin\\x.exe'],
    ['\\bin\\x.exe', 'E:\\Games\\X//', 'E:\\Games\\X\\bin\\x.exe'],
    ['D:\\x.exe', 'E:\\Games\\X', 'D:\\x.exe'],
    ['D:/x.exe', 'E:\\Games\\X', 'D:/x.exe'],
    ['\\\\nas\\games\\x.exe', 'E:\\Games', '\\\\nas\\games\\x.exe'],
    ['  x.exe ', '   ', 'x.exe'],
    ['x.exe', null, 'x.exe'],
    ['   ', 'E:\\Games', null],
    [null, 'E:\\Games', null],
  ])('exe %j in %j', (exe, dir, want) => {
    expect(resolveLocalExecutablePath(source({ kind: 'LOCAL_FILE', executablePath: exe, workingDir: dir }))).toBe(want);
  });
});

describe('default source and launchability', () => {
  const a = source({ id: 'a', isDefault: false });
  const b = source({ id: 'b', isDefault: true });
  it.each([
    [{ launchSources: [a, b], defaultLaunchSourceId: 'a' }, 'a'],
    [{ launchSources: [a, b], defaultLaunchSourceId: 'gone' }, 'b'],
    [{ launchSources: [a, { ...b, isDefault: false }] }, 'a'],
    [{ launchSources: [a, b], launchPreferenceRequired: true }, null],
    [{ launchSources: [] }, null],
  ])('%j picks %s', (over, id) => {
    expect(getDefaultLaunchSource(entry(over))?.id ?? null).toBe(id);
  });

  it.each([
    ['preference required', { launchPreferenceRequired: true }, 'chooseLaunchPlatform', false],
    ['no sources', { launchSources: [] }, 'noLaunchSource', false],
    ['catalogue only', { launchSources: [source({ kind: 'QUILLMAR_SEED' })] }, 'seedNoInstall', false],
    ['steam unlinked', {}, 'steamNotLinked', false],
    ['steam linked', { steamAppId: 10 }, null, true],
    ['epic unlinked', { launchSources: [source({ kind: 'EPIC' })] }, 'epicNotLinked', false],
    ['xbox linked', { xboxTitleId: 'x', launchSources: [source({ kind: 'XBOX' })] }, null, true],
    ['ubisoft unlinked', { launchSources: [source({ kind: 'UBISOFT' })] }, 'ubisoftNotLinked', false],
    ['local without exe', { launchSources: [source({ kind: 'LOCAL_FILE', executablePath: ' ' })] }, 'missingLocalExe', false],
    ['local with exe', { launchSources: [source({ kind: 'LOCAL_FILE', executablePath: 'C:\\g.exe' })] }, null, true],
    ['unknown kind', { launchSources: [source({ kind: 'ITCH' })] }, null, false],
  ])('%s', (_name, over, key, launchable) => {
    expect(launchBlockedKey(entry(over))).toBe(key);
    expect(canLaunch(entry(over))).toBe(launchable);
  });
});

describe('launch error text', () => {
  const local = entry({ launchSources: [source({ kind: 'LOCAL_FILE', executablePath: 'C:\\g.exe' })] });
  it.each([
    ['blocked reason wins', entry(), new Error('boom'), 'This game cannot launch from Steam yet. Sync your library in Settings → Stores, or choose another launch option.'],
    ['local hint', local, new Error(' Executable not found: C:\\g.exe '), 'Executable not found: C:\\g.exe Check the .exe path and working directory in game details.'],
    ['store hint', entry({ steamAppId: 1 }), new Error('denied'), 'denied Check the default launch source in game details.'],
    ['the shell\'s plain text', entry({ steamAppId: 1 }), ' Invalid Steam App ID. ', 'Invalid Steam App ID. Check the default launch source in game details.'],
    ['no message', entry({ steamAppId: 1 }), { code: 7 }, 'Could not launch the game. Check the default launch source in game details.'],
    ['a blank text', entry({ steamAppId: 1 }), '  ', 'Could not launch the game. Check the default launch source in game details.'],
  ])('%s', (_name, e, error, text) => {
    expect(getLaunchErrorWithHint(error, e)).toBe(text);
  });
});

it('install-state keys change when a stored path changes', () => {
  const before = entry({ launchSources: [source({ id: 'a' }), source({ id: 'b', executablePath: 'C:\\b.exe' })] });
  expect(launchInstallStateQueryKeyParts(before)).toEqual({
    userGameId: 'ug-1',
    defaultLaunchSourceId: null,
    sourcesFingerprint: 'a:|b:C:\\b.exe',
  });
  const after = entry({ launchSources: [source({ id: 'a', executablePath: 'C:\\a.exe' }), before.launchSources[1]] });
  expect(launchInstallStateQueryKeyParts(after).sourcesFingerprint).not.toBe(launchInstallStateQueryKeyParts(before).sourcesFingerprint);
});
