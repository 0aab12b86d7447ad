import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import type { LauncherClientRoute, LauncherTab } from './hrefs';
import { registerLauncherClientRouteNav, registerLauncherTabNav } from './navigate';
import { ShellSafeLink, hrefToText, type HrefObject } from './ShellSafeLink';
import { installFakeShell, removeFakeShell } from '../testing/fakeShell';

let tabs: LauncherTab[] = [];
let routes: (LauncherClientRoute | undefined)[] = [];
let off: Array<() => void> = [];

function enterShell(): void {
  installFakeShell();
}

beforeEach(() => {
  tabs = [];
  routes = [];
  window.history.replaceState(null, '', '/dashboard/');
  off = [registerLauncherTabNav((t) => void tabs.push(t)), registerLauncherClientRouteNav((r) => void routes.push(r))];
});

afterEach(() => {
  cleanup();
  off.forEach((f) => f());
  removeFakeShell();
});

/** Clicks the link and tells whether the link's handler cancelled the browser's own navigation. */
function click(init: MouseEventInit = {}): boolean {
  const link = screen.getByRole('link');
  const event = new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ...init });
  let cancelled = false;
  // Read after the link's handler has run, then stop the test document from navigating.
  const settle = (e: Event) => {
    cancelled = e.defaultPrevented;
    e.preventDefault();
  };
  document.addEventListener('click', settle);
  fireEvent(link, event);
  document.removeEventListener('click', settle);
  return cancelled;
}

describe('ShellSafeLink inside the shell', () => {
  beforeEach(enterShell);

  it.each([
    ['a plain click', {}],
    ['a Ctrl click', { ctrlKey: true }],
    ['a Shift click', { shiftKey: true }],
  ])('switches the tab in place on %s', (_name, init) => {
    render(<ShellSafeLink href="/friends/">Friends</ShellSafeLink>);
    expect(click(init)).toBe(true);
    expect(tabs).toEqual(['friends']);
  });

  it('opens session creation in place, also from a link opening in a new window', () => {
    render(
      <ShellSafeLink href={{ pathname: '/sessions/new/', query: { gameId: 'g1' } }} target="_blank">
        New
      </ShellSafeLink>,
    );
    expect(click({ metaKey: true })).toBe(true);
    expect(routes).toEqual([{ type: 'session-create', mode: 'classic', gameId: 'g1' }]);
  });

  it('leaves a modified click on a page outside the launcher to the browser', () => {
    render(<ShellSafeLink href="/login/">Sign in</ShellSafeLink>);
    expect(click({ ctrlKey: true })).toBe(false);
    expect(tabs).toEqual([]);
  });

  it("stops when the caller's own handler cancelled the click", () => {
    render(
      <ShellSafeLink href="/friends/" onClick={(e) => e.preventDefault()}>
        Friends
      </ShellSafeLink>,
    );
    expect(click()).toBe(true);
    expect(tabs).toEqual([]);
  });
});

describe('ShellSafeLink in a browser', () => {
  it('is an ordinary link', () => {
    render(<ShellSafeLink href="/friends/">Friends</ShellSafeLink>);
    expect(click()).toBe(false);
    expect(tabs).toEqual([]);
    expect(screen.getByRole('link').getAttribute('href')).toBe('/friends/');
  });
});

describe('hrefToText', () => {
  it.each<[string | HrefObject, string]>([
    ['/games/?x=1', '/games/?x=1'],
    [{ pathname: '/sessions/new/' }, '/sessions/new/'],
    [{ pathname: '/sessions/new/', query: { gameId: 'a b', skip: undefined } }, '/sessions/new/?gameId=a+b'],
    [{ pathname: '/games/', query: { tag: ['x', 'y'], n: 2 } }, '/games/?tag=x&tag=y&n=2'],
  ])('%j -> %j', (href, out) => expect(hrefToText(href)).toBe(out));
});
