import type { LaunchSource, LibraryEntry } from './types';

export function source(over: Partial<LaunchSource> = {}): LaunchSource {
  return { id: 'src-1', kind: 'STEAM', executablePath: null, workingDir: null, launchArgs: null, isDefault: true, label: null, ...over };
}

export function entry(over: Partial<LibraryEntry> = {}): LibraryEntry {
  return {
    userGameId: 'ug-1',
    gameId: 'g-1',
    title: 'Hollow Pines',
    steamAppId: null,
    epicCatalogId: null,
    gogProductId: null,
    xboxTitleId: null,
    eaProductId: null,
    ubisoftSpaceId: null,
    launchSources: [source()],
    defaultLaunchSourceId: null,
    launchPreferenceRequired: false,
    ...over,
  };
}

// A stand-in for the shell's page bridge: answers commands through the given handler.
export function installFakeShell(handler: (cmd: string, args: Record<string, unknown>) => unknown) {
  const calls: { cmd: string; args: Record<string, unknown> }[] = [];
  (window as unknown as Record<string, unknown>).__QUILLMAR__ = {
    isShell: true,
    invoke: async (cmd: string, args: Record<string, unknown>) => {
      calls.push({ cmd, args });
      return handler(cmd, args);
    },
  };
  return calls;
}

export function removeFakeShell() {
  delete (window as unknown as Record<string, unknown>).__QUILLMAR__;
}
