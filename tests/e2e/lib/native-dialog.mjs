// The shell's own native dialogs on the program's Xvfb display, found and answered with xdotool
// as a user would with the keyboard: WebKitWebDriver reaches only the web view.
//
//   const dialog = await nativeDialogs(shell);
//   await dialog.waitFor('Confirm launch');
//   await dialog.press('Confirm launch', 'Escape');
//   await confirmLaunch(shell);   // the user says yes to the launch question
import { execFile } from 'node:child_process';
import { readdir, readFile } from 'node:fs/promises';

import { eventually } from './real-wait.mjs';

/** DISPLAY and XAUTHORITY of the display the program runs on, read from a process of its group. */
async function displayEnvOf(groupId) {
  for (const name of await readdir('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = await readFile(`/proc/${name}/stat`, 'utf8');
      // After the command's closing parenthesis: state, ppid, pgrp, ...
      const pgrp = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[2]);
      if (pgrp !== groupId) continue;
      const vars = (await readFile(`/proc/${name}/environ`, 'utf8')).split('\0');
      const display = vars.find((v) => v.startsWith('DISPLAY='));
      if (!display) continue;
      const auth = vars.find((v) => v.startsWith('XAUTHORITY='));
      return { DISPLAY: display.slice('DISPLAY='.length), ...(auth ? { XAUTHORITY: auth.slice('XAUTHORITY='.length) } : {}) };
    } catch {
      /* the process ended meanwhile */
    }
  }
  return null;
}

function xdotool(env, args) {
  return new Promise((resolve) => {
    execFile('xdotool', args, { env: { ...process.env, ...env }, timeout: 10_000 }, (error, stdout) =>
      resolve({ ok: !error, out: String(stdout).trim() }),
    );
  });
}

/** The dialogs of the program that `shell` (startShellProgram) runs. */
export async function nativeDialogs(shell) {
  const env = await eventually(() => displayEnvOf(shell.groupId), "the program's display");
  const exact = (title) => `^${title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`;
  const shown = async (title) => {
    const r = await xdotool(env, ['search', '--onlyvisible', '--name', exact(title)]);
    return r.ok && r.out ? r.out.split('\n') : [];
  };
  return {
    /** The ids of the shown windows titled `title` (none: an empty list). */
    shown,
    /** Waits until a window titled `title` is shown; its id. */
    waitFor: (title, timeoutMs = 30_000) => eventually(async () => (await shown(title))[0], `the dialog "${title}"`, timeoutMs),
    /** Waits until no window titled `title` is shown. */
    waitGone: (title, timeoutMs = 10_000) => eventually(async () => (await shown(title)).length === 0, `the dialog "${title}" to close`, timeoutMs),
    /** Gives the dialog the keyboard focus and presses `keys` (xdotool key names, e.g. "alt+l"). */
    async press(title, ...keys) {
      const [id] = await shown(title);
      if (!id) throw new Error(`no dialog "${title}" is shown`);
      const focus = await xdotool(env, ['windowfocus', '--sync', id]);
      if (!focus.ok) throw new Error(`could not focus the dialog "${title}"`);
      const key = await xdotool(env, ['key', '--clearmodifiers', ...keys]);
      if (!key.ok) throw new Error(`xdotool could not press ${keys.join(' ')}`);
    },
  };
}

/** The title of the shell's question before a local program starts. */
export const LAUNCH_DIALOG = 'Confirm launch';
// Its Launch button becomes active a moment after it appears.
const LAUNCH_BUTTON_DELAY_MS = 1500;

/** Waits for the shell's launch question and answers it with Launch (its access key, Alt+L). */
export async function confirmLaunch(shell) {
  const dialogs = await nativeDialogs(shell);
  await dialogs.waitFor(LAUNCH_DIALOG);
  await new Promise((r) => setTimeout(r, LAUNCH_BUTTON_DELAY_MS));
  await dialogs.press(LAUNCH_DIALOG, 'alt+l');
  await dialogs.waitGone(LAUNCH_DIALOG);
}
