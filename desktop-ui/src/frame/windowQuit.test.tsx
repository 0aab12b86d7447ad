import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { installFakeShell, removeFakeShell, type FakeShell } from '../testing/fakeShell';
import { registerQuitStep } from './appQuit';
import { resetTrayIconForTest } from './trayIcon';
import { WindowTitleBar } from './WindowTitleBar';

/** The shell, sending the tray's state on the channel the page registers (none: it never answers). */
function shellWithTray(shown: boolean | null): FakeShell {
  const shell = installFakeShell();
  shell.answer('plugin:app|register_listener', (args) => {
    const channel = String(args.handler).replace('__CHANNEL__:', '__channel__:');
    if (shown !== null) queueMicrotask(() => shell.emit(channel, { shown }));
    return null;
  });
  return shell;
}

/** Sends the tray's state again, as the shell does when a panel goes or comes back. */
function trayChanges(shell: FakeShell, shown: boolean) {
  const channel = String(shell.lastArgs('plugin:app|register_listener')?.handler).replace('__CHANNEL__:', '__channel__:');
  act(() => shell.emit(channel, { shown }));
}

const closeButton = () => screen.getAllByRole('button').at(-1) as HTMLButtonElement;

beforeEach(() => resetTrayIconForTest());
afterEach(() => {
  cleanup();
  removeFakeShell();
  vi.useRealTimers();
});

describe('the title bar close button', () => {
  it.each([
    [true, 'Hide to tray'],
    [false, 'Quit Quillmar'],
    [null, 'Hide to tray'],
  ])('tray shown %s: says %j', async (shown, text) => {
    const shell = shellWithTray(shown);
    render(<WindowTitleBar />);
    await act(async () => {});
    expect(shell.lastArgs('plugin:app|register_listener')).toMatchObject({ event: 'tray-shown' });
    expect(closeButton().title).toBe(text);
    expect(closeButton().getAttribute('aria-label')).toBe(text);
  });

  it('follows the tray as its host goes and comes back', async () => {
    const shell = shellWithTray(true);
    render(<WindowTitleBar />);
    await act(async () => {});
    trayChanges(shell, false);
    expect(closeButton().title).toBe('Quit Quillmar');
    trayChanges(shell, true);
    expect(closeButton().title).toBe('Hide to tray');
  });

  it('a shell that refuses the listener leaves the tray texts', async () => {
    const shell = installFakeShell({ strict: true });
    render(<WindowTitleBar />);
    await act(async () => {});
    expect(shell.commands()).toContain('plugin:app|register_listener');
    expect(closeButton().title).toBe('Hide to tray');
  });

  it('still asks the shell to close the window, which decides between hiding and quitting', async () => {
    const shell = shellWithTray(false);
    render(<WindowTitleBar />);
    await act(async () => {});
    await act(async () => closeButton().click());
    expect(shell.commands()).toContain('plugin:window|close');
    expect(shell.commands()).not.toContain('plugin:process|exit');
  });
});

describe('quitting when the shell asks', () => {
  it('runs the steps handed in (a play session closing), then ends the program with code 0', async () => {
    const shell = shellWithTray(false);
    const order: string[] = [];
    const unregister = registerQuitStep(async () => {
      await Promise.resolve();
      order.push('step');
    });
    shell.answer('plugin:process|exit', () => {
      order.push('exit');
      return null;
    });
    render(<WindowTitleBar />);
    await act(async () => {});
    await act(async () => shell.emit('quit-requested', null));
    expect(order).toEqual(['step', 'exit']);
    expect(shell.lastArgs('plugin:process|exit')).toEqual({ code: 0 });
    unregister();
  });

  it('a step that fails or never ends holds the quit for 5 s at most', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const shell = shellWithTray(false);
    const unregister = [
      registerQuitStep(() => new Promise(() => {})),
      registerQuitStep(() => Promise.reject(new Error('service down'))),
    ];
    render(<WindowTitleBar />);
    await act(async () => {});
    await act(async () => shell.emit('quit-requested', null));
    expect(shell.commands()).not.toContain('plugin:process|exit');
    await act(async () => vi.advanceTimersByTime(4999));
    expect(shell.commands()).not.toContain('plugin:process|exit');
    await act(async () => vi.advanceTimersByTime(1));
    expect(shell.args('plugin:process|exit')).toEqual([{ code: 0 }]);
    for (const u of unregister) u();
  });

  it('a second request while quitting ends the program only once; a removed step no longer runs', async () => {
    const shell = shellWithTray(false);
    const step = vi.fn(async () => {});
    registerQuitStep(step)();
    render(<WindowTitleBar />);
    await act(async () => {});
    await act(async () => {
      shell.emit('quit-requested', null);
      shell.emit('quit-requested', null);
    });
    expect(step).not.toHaveBeenCalled();
    expect(shell.args('plugin:process|exit')).toHaveLength(1);
  });
});
