import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { installFakeApi, json } from '../../testing/fakeApi';
import { installFakeShell, removeFakeShell } from '../../testing/fakeShell';
import { entry, source } from '../testFixtures';
import { launchFromCard, RELAUNCH_QUESTION } from './launchFromCard';

beforeEach(() => void installFakeApi({ fallback: () => json(200, null) }));
afterEach(removeFakeShell);

const game = entry({ launchSources: [source({ kind: 'LOCAL_FILE', executablePath: 'C:\\g.exe' })] });

function ui(answer: boolean) {
  return { confirm: vi.fn(() => answer), alert: vi.fn() };
}

describe('launching from a card', () => {
  it('opens the details instead when the game cannot launch', async () => {
    const open = vi.fn();
    const u = ui(true);
    await launchFromCard(entry({ launchPreferenceRequired: true }), {}, open, { ui: u });
    expect(open).toHaveBeenCalledTimes(1);
    expect(u.alert).not.toHaveBeenCalled();
  });

  it.each([
    ['yes aborts and launches again', true, 2],
    ['no leaves the first launch alone', false, 1],
  ])('a second click while launching asks; %s', async (_name, answer, launches) => {
    const pending: ((v: unknown) => void)[] = [];
    installFakeShell(() => new Promise((r) => pending.push(r)));
    const open = vi.fn();
    const u = ui(answer);
    const first = launchFromCard(game, {}, open, { ui: u });
    await vi.waitFor(() => expect(pending).toHaveLength(1));
    const second = launchFromCard(game, {}, open, { ui: u });
    await vi.waitFor(() => expect(u.confirm).toHaveBeenCalledWith(RELAUNCH_QUESTION));
    await vi.waitFor(() => expect(pending).toHaveLength(launches));
    pending.forEach((r) => r({ pid: 1 }));
    await Promise.all([first, second]);
    expect(open).not.toHaveBeenCalled();
  });

  it.each([
    ['the tab alerts the hint and opens the details', false, 1],
    ['the dashboard only opens the details', true, 0],
  ])('%s on a failure', async (_name, quiet, alerts) => {
    installFakeShell(() => {
      throw new Error('Executable not found: C:\\g.exe');
    });
    const open = vi.fn();
    const u = ui(true);
    await launchFromCard(game, {}, open, { quiet, ui: u });
    expect(u.alert).toHaveBeenCalledTimes(alerts);
    if (alerts) expect(u.alert).toHaveBeenCalledWith('Executable not found: C:\\g.exe Check the .exe path and working directory in game details.');
    expect(open).toHaveBeenCalledTimes(1);
  });

  it.each([false, true])('a launch the user declined in the shell tells nothing and opens nothing (quiet: %s)', async (quiet) => {
    installFakeShell(() => {
      throw { kind: 'cancelled', message: 'Launch cancelled: this program was not confirmed on this device.' };
    });
    const open = vi.fn();
    const u = ui(true);
    await launchFromCard(game, {}, open, { quiet, ui: u });
    expect(u.alert).not.toHaveBeenCalled();
    expect(open).not.toHaveBeenCalled();
  });
});
