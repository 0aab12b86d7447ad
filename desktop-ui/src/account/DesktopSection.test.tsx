import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, expect, it } from 'vitest';

import { resetTrayIconForTest } from '../frame/trayIcon';
import { installFakeShell, removeFakeShell } from '../testing/fakeShell';
import { DesktopSection } from './DesktopSection';

const TRAY = ['Closing the window keeps Quillmar in the system tray.', 'opens in the tray; click the tray icon'];
const NO_TRAY = ['Closing the window quits Quillmar.', 'opens minimized to the taskbar'];

beforeEach(() => resetTrayIconForTest());
afterEach(() => {
  cleanup();
  removeFakeShell();
});

/** The section's intro and the start-up box's label. */
function texts(): string[] {
  return [document.querySelector('.account-section__intro')?.textContent ?? '', document.querySelector('.account-check')?.textContent ?? ''];
}

function expectTexts(want: string[], not: string[]) {
  const [intro, box] = texts();
  expect(intro).toContain(want[0]);
  expect(box).toContain(want[1]);
  expect(box).toMatch(/^Start Quillmar when Windows starts/);
  for (const t of not) expect(`${intro} ${box}`).not.toContain(t);
}

it.each([
  [true, TRAY],
  [false, NO_TRAY],
])('inside the shell with the tray shown %s the texts say what closing and starting do', async (shown, want) => {
  const shell = installFakeShell();
  shell.answerValue('diag_logs_status', { logDir: '/logs', correlationId: null, files: [] });
  shell.answer('plugin:app|register_listener', (args) => {
    queueMicrotask(() => shell.emit(String(args.handler).replace('__CHANNEL__:', '__channel__:'), { shown }));
    return null;
  });
  render(<DesktopSection logsStatus={{ logs: null, refreshLogs: async () => {} }} />);
  await act(async () => {});
  expectTexts(want, shown ? NO_TRAY : TRAY);
});

it('in a browser it keeps the tray texts', async () => {
  render(<DesktopSection logsStatus={{ logs: null, refreshLogs: async () => {} }} />);
  await act(async () => {});
  expectTexts(TRAY, NO_TRAY);
});
