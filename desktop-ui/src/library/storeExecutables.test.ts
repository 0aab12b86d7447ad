import { afterEach, expect, it } from 'vitest';

import type { LibraryEntry } from '../api/libraryEntry';
import { installFakeShell, removeFakeShell } from '../testing/fakeShell';
import { invokeNativeStoreExecutable } from './storeExecutables';
import { entry, source } from './testFixtures';

afterEach(removeFakeShell);

it.each<[string, Partial<LibraryEntry>, { cmd: string; args: Record<string, unknown> }]>([
  ['STEAM', { steamAppId: 440 }, { cmd: 'resolve_steam_app_executable', args: { steamAppId: 440 } }],
  ['EPIC', { epicCatalogId: 'ns:item' }, { cmd: 'resolve_store_executable', args: { payload: { kind: 'epic', epic_catalog_id: 'ns:item' } } }],
  ['GOG', { gogProductId: 12 }, { cmd: 'resolve_store_executable', args: { payload: { kind: 'gog', gog_product_id: 12 } } }],
  ['EA', { eaProductId: 'ea-7' }, { cmd: 'resolve_store_executable', args: { payload: { kind: 'ea', ea_product_id: 'ea-7' } } }],
  ['UBISOFT', { ubisoftSpaceId: 'sp-3' }, { cmd: 'resolve_store_executable', args: { payload: { kind: 'ubisoft', ubisoft_space_id: 'sp-3' } } }],
])('a %s source is looked up in the shell by its store id', async (kind, ids, call) => {
  const shell = installFakeShell(() => 'C:\\g.exe');
  await expect(invokeNativeStoreExecutable(entry(ids), source({ kind }))).resolves.toEqual({ status: 'ok', path: 'C:\\g.exe' });
  expect(shell.calls).toEqual([call]);
  shell.failing.set(call.cmd, 'registry unreadable');
  await expect(invokeNativeStoreExecutable(entry(ids), source({ kind }))).resolves.toEqual({ status: 'error' });
});

it.each<[string, string, Partial<LibraryEntry>]>([
  ['a Steam source without an app id', 'STEAM', {}],
  ['an Epic source with an empty catalog id', 'EPIC', { epicCatalogId: '' }],
  ['an Xbox source', 'XBOX', { xboxTitleId: 'ABC' }],
  ['a local file', 'LOCAL_FILE', { steamAppId: 440 }],
])('%s is not looked up', async (_name, kind, ids) => {
  const shell = installFakeShell(() => 'C:\\g.exe');
  await expect(invokeNativeStoreExecutable(entry(ids), source({ kind }))).resolves.toEqual({ status: 'ok', path: null });
  expect(shell.calls).toEqual([]);
});
