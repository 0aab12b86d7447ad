import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import { I18nProvider } from '../i18n/I18nProvider';
import { UpdaterButton } from './UpdaterButton';
import { installAppUpdate, progressTracker, updaterErrorMessage, updaterErrorText } from './updater';

const E = {
  network: "We couldn't reach the update server. Check your internet and try again.",
  signature: "This update didn't pass verification. Try again later, or install from quillmar.app.",
  timeout: 'That took too long. Try again in a moment.',
  noUpdate: 'No update is ready right now.',
  generic: 'Something went wrong. Try again, or install from quillmar.app.',
  unavailable: 'This build of Quillmar cannot install updates. Install new versions from quillmar.app.',
};

describe('updaterErrorMessage', () => {
  it.each([
    ['Failed to fetch latest.json', E.network],
    ['HTTP 404', E.network],
    ['Network unreachable; signature missing', E.network],
    ['Resource NOT FOUND', E.network],
    ['signature mismatch', E.signature],
    ['could not VERIFY the file', E.signature],
    ['operation timed out', E.timeout],
    ['Timeout', E.timeout],
    ['No update available.', E.noUpdate],
    ['no update available.', E.generic],
    ['disk full', E.generic],
    // A build without the updater's key: the cause is known, and no retry helps.
    ['Updater public key is not configured in this build', E.unavailable],
    ['Updater public key is malformed: not an Ed25519 minisign key', E.unavailable],
  ])('%s', (message, expected) => {
    expect(updaterErrorMessage(new Error(message))).toBe(expected);
    // The shell rejects with plain texts; both forms map alike.
    expect(updaterErrorMessage(message)).toBe(expected);
  });

  it('the texts name the web site host', () => {
    expect(updaterErrorText('generic')).toBe(E.generic);
  });
});

describe('progressTracker', () => {
  it.each([
    ['with a length', 200, [50, 50, 150], [0, 25, 50, 100, 100]],
    ['rounding and capping', 3, [1, 1, 5], [0, 33, 67, 100, 100]],
    ['without a length', null, [10, 10], [null, 100]],
    ['with a zero length', 0, [10], [null, 100]],
  ])('%s', (_name, length, chunks, expected) => {
    const seen: (number | null)[] = [];
    const track = progressTracker((p) => seen.push(p));
    track({ event: 'Started', data: { contentLength: length } });
    for (const c of chunks) track({ event: 'Progress', data: { chunkLength: c } });
    track({ event: 'Finished' });
    expect(seen).toEqual(expected);
  });
});

const UPDATE = { rid: 7, version: 'v1.2.0 ', date: '2026-12-01', body: 'Line one\n<b>bold</b>' };

function replyWithEvents(bridge: FakeShell, events: unknown[], failure?: string) {
  bridge.answer('plugin:updater|download_and_install', (args) => {
    const name = String(args?.onEvent).replace('__CHANNEL__:', '__channel__:');
    for (const e of events) bridge.emit(name, e);
    if (failure) return Promise.reject(failure);
    return null;
  });
}

describe('installAppUpdate', () => {
  let bridge: FakeShell;
  beforeEach(() => {
    bridge = installFakeShell();
    vi.spyOn(console, 'debug').mockImplementation(() => {});
  });
  afterEach(() => {
    bridge.uninstall();
    vi.restoreAllMocks();
  });

  it('checks afresh, installs the update it found, then restarts', async () => {
    bridge.answer('plugin:updater|check', () => UPDATE);
    replyWithEvents(bridge, [{ event: 'Started', data: { contentLength: 10 } }, { event: 'Progress', data: { chunkLength: 10 } }, { event: 'Finished' }]);
    const seen: (number | null)[] = [];
    await installAppUpdate((p) => seen.push(p));
    expect(seen).toEqual([0, 100, 100]);
    expect(bridge.calls.map((c) => c.cmd)).toEqual([
      'plugin:updater|check',
      'plugin:updater|download_and_install',
      'plugin:process|restart',
    ]);
    expect(bridge.calls[0].args).toEqual({ timeout: 25000 });
    expect(bridge.calls[1].args).toMatchObject({ rid: 7, timeout: 600000 });
    // The progress channel is closed once the command ends.
    expect(bridge.listenerCount() === 0).toBe(true);
  });

  it('an update gone since the last check is reported as none', async () => {
    await expect(installAppUpdate(() => {})).rejects.toThrow('No update available.');
    expect(bridge.calls.map((c) => c.cmd)).toEqual(['plugin:updater|check']);
  });

  it('a failed install does not restart and passes the error on', async () => {
    bridge.answer('plugin:updater|check', () => UPDATE);
    replyWithEvents(bridge, [], 'signature verification failed');
    await expect(installAppUpdate(() => {})).rejects.toBe('signature verification failed');
    expect(bridge.calls.map((c) => c.cmd)).not.toContain('plugin:process|restart');
  });
});

describe('UpdaterButton', () => {
  let bridge: FakeShell;
  beforeEach(() => {
    bridge = installFakeShell();
    vi.spyOn(console, 'debug').mockImplementation(() => {});
  });
  afterEach(() => {
    cleanup();
    bridge.uninstall();
    vi.restoreAllMocks();
  });

  async function mount() {
    render(<I18nProvider><UpdaterButton /></I18nProvider>);
    await act(async () => {});
    return screen.getByRole('button', { name: /update/i });
  }

  it('renders nothing outside the shell', async () => {
    bridge.uninstall();
    const { container } = render(<I18nProvider><UpdaterButton /></I18nProvider>);
    await act(async () => {});
    expect(container.innerHTML).toBe('');
  });

  it('shows a known update without its leading v, with its notes as text', async () => {
    bridge.answer('plugin:updater|check', () => UPDATE);
    const trigger = await mount();
    expect(trigger.getAttribute('aria-label')).toBe('Update available');
    fireEvent.click(trigger);
    expect(screen.getByText('Version 1.2.0 is ready')).toBeTruthy();
    const notes = screen.getByTestId('updater-notes');
    expect(notes.textContent).toBe('Line one\n<b>bold</b>');
    expect(notes.querySelector('b')).toBeNull();
    expect(screen.getByText('Quillmar will restart when the update finishes.')).toBeTruthy();
  });

  it('a failed check clears the known update and shows the mapped text', async () => {
    bridge.answer('plugin:updater|check', () => UPDATE);
    const trigger = await mount();
    fireEvent.click(trigger);
    bridge.answer('plugin:updater|check', () => Promise.reject('request timed out'));
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Check again' }));
    });
    expect(screen.getByText('Could not check for updates right now.')).toBeTruthy();
    expect(screen.getByRole('alert').textContent).toBe(E.timeout);
    expect(screen.getByRole('button', { name: 'Update now' }).hasAttribute('disabled')).toBe(true);
    expect(screen.getByRole('button', { name: 'App updates' })).toBeTruthy();
  });

  it('shows "Downloading update…" without a length until it finishes', async () => {
    bridge.answer('plugin:updater|check', () => UPDATE);
    let finish!: () => void;
    bridge.answer('plugin:updater|download_and_install', (args) => {
      const name = String(args?.onEvent).replace('__CHANNEL__:', '__channel__:');
      bridge.emit(name, { event: 'Started', data: { contentLength: null } });
      bridge.emit(name, { event: 'Progress', data: { chunkLength: 5 } });
      return new Promise<null>((resolve) => {
        finish = () => {
          bridge.emit(name, { event: 'Finished' });
          resolve(null);
        };
      });
    });
    let restarted!: () => void;
    bridge.answer('plugin:process|restart', () => new Promise((r) => (restarted = () => r(null))));
    fireEvent.click(await mount());
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Update now' }));
    });
    expect(screen.getByText('Installing update…')).toBeTruthy();
    expect(screen.getByTestId('updater-progress').textContent).toBe('Downloading update…');
    expect(screen.getByRole('button', { name: 'Check again' }).hasAttribute('disabled')).toBe(true);
    await act(async () => finish());
    expect(screen.getByTestId('updater-progress').textContent).toBe('100%');
    restarted();
  });

  it('an install failure leaves the installing state and keeps the update', async () => {
    bridge.answer('plugin:updater|check', () => UPDATE);
    replyWithEvents(bridge, [{ event: 'Started', data: { contentLength: 100 } }, { event: 'Progress', data: { chunkLength: 42 } }], 'network down');
    fireEvent.click(await mount());
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Update now' }));
    });
    expect(screen.queryByText('Installing update…')).toBeNull();
    expect(screen.queryByTestId('updater-progress')).toBeNull();
    expect(screen.getByRole('alert').textContent).toBe(E.network);
    expect(screen.getByText('Version 1.2.0 is ready')).toBeTruthy();
  });

  it('reads "Checking for updates…" until the last of two overlapping checks ends', async () => {
    const pending: ((u: unknown) => void)[] = [];
    bridge.answer('plugin:updater|check', () => new Promise((r) => pending.push(r)));
    fireEvent.click(await mount());
    expect(screen.getByText('Checking for updates…')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Check again' }));
    expect(pending).toHaveLength(2);
    // The manual check ends first; the one started on mount still runs.
    await act(async () => pending[1](null));
    expect(screen.getByRole('button', { name: 'Check again' }).hasAttribute('disabled')).toBe(false);
    // The status line still says so; the button no longer does.
    expect(screen.getAllByText('Checking for updates…')).toHaveLength(1);
    await act(async () => pending[0](UPDATE));
    expect(screen.getByText('Version 1.2.0 is ready')).toBeTruthy();
    expect(screen.queryByText('Checking for updates…')).toBeNull();
  });

  it('checks again every six hours and when the window becomes visible', async () => {
    vi.useFakeTimers();
    try {
      await mount();
      const checks = () => bridge.calls.filter((c) => c.cmd === 'plugin:updater|check').length;
      expect(checks()).toBe(1);
      await act(async () => {
        vi.advanceTimersByTime(21_600_000);
      });
      expect(checks()).toBe(2);
      await act(async () => {
        document.dispatchEvent(new Event('visibilitychange'));
      });
      expect(checks()).toBe(3);
      cleanup();
      vi.advanceTimersByTime(21_600_000);
      expect(checks()).toBe(3);
    } finally {
      vi.useRealTimers();
    }
  });
});
