import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { LauncherClientRoute, LauncherTab } from './hrefs';
import {
  registerLauncherClientRouteNav,
  registerLauncherTabNav,
  shellLinkNavigate,
  tryNavigateLauncherClientRoute,
  tryNavigateLauncherTab,
} from './navigate';
import { installFakeShell, removeFakeShell } from '../testing/fakeShell';

let tabs: LauncherTab[] = [];
let routes: (LauncherClientRoute | undefined)[] = [];
let off: Array<() => void> = [];

beforeEach(() => {
  tabs = [];
  routes = [];
  window.history.replaceState(null, '', '/dashboard/');
  installFakeShell();
  off = [registerLauncherTabNav((t) => void tabs.push(t)), registerLauncherClientRouteNav((r) => void routes.push(r))];
});

afterEach(() => {
  off.forEach((f) => f());
  removeFakeShell();
  vi.restoreAllMocks();
});

describe('in-place navigation', () => {
  it('switches the tab, pushes one entry, and pushes nothing for the same href again', () => {
    const push = vi.spyOn(window.history, 'pushState');
    expect(tryNavigateLauncherTab('/games/#top')).toBe(true);
    expect(tryNavigateLauncherTab('/games/#top')).toBe(true);
    expect(tabs).toEqual(['games', 'games']);
    expect(push).toHaveBeenCalledTimes(1);
    expect(window.location.pathname + window.location.hash).toBe('/games/#top');
  });

  it('leaves hrefs that are not a tab or a client route', () => {
    expect(tryNavigateLauncherTab('/games/extra/')).toBe(false);
    expect(tryNavigateLauncherClientRoute('/games/')).toBe(false);
    expect(tabs).toEqual([]);
  });

  it('opens a client route and pushes its canonical href', () => {
    expect(tryNavigateLauncherClientRoute('/sessions/new/shortlist?gameId=g7')).toBe(true);
    expect(routes).toEqual([{ type: 'session-create', mode: 'classic', gameId: 'g7' }]);
    expect(window.location.pathname + window.location.search).toBe('/sessions/new/?gameId=g7');
  });

  it('does nothing once the launcher has unregistered', () => {
    off.forEach((f) => f());
    off = [];
    expect(tryNavigateLauncherTab('/games/')).toBe(false);
  });
});

describe('shellLinkNavigate', () => {
  const click = (over: Partial<MouseEvent> = {}, attrs: Record<string, string> = {}) => {
    const a = document.createElement('a');
    for (const [k, v] of Object.entries(attrs)) a.setAttribute(k, v);
    const e = {
      defaultPrevented: false,
      button: 0,
      metaKey: false,
      ctrlKey: false,
      altKey: false,
      shiftKey: false,
      currentTarget: a,
      preventDefault: vi.fn(),
      ...over,
    };
    return e;
  };

  it.each([
    ['ctrl', { ctrlKey: true }, {}],
    ['shift', { shiftKey: true }, {}],
    ['alt', { altKey: true }, {}],
    ['meta', { metaKey: true }, {}],
    ['middle button', { button: 1 }, {}],
    ['already prevented', { defaultPrevented: true }, {}],
    ['download link', {}, { download: 'x.txt' }],
    ['_BLANK target', {}, { target: '_BLANK' }],
  ])('leaves a %s click to the browser', (_name, over, attrs) => {
    const e = click(over as Partial<MouseEvent>, attrs);
    shellLinkNavigate(e, '/friends/');
    expect(e.preventDefault).not.toHaveBeenCalled();
    expect(tabs).toEqual([]);
  });

  it('takes a plain click on an internal link in place', () => {
    const e = click();
    shellLinkNavigate(e, '/friends/');
    expect(e.preventDefault).toHaveBeenCalled();
    expect(tabs).toEqual(['friends']);
  });

  it('leaves external links and every link outside the shell alone', () => {
    const e = click();
    shellLinkNavigate(e, 'https://example.com/');
    removeFakeShell();
    shellLinkNavigate(e, '/friends/');
    expect(e.preventDefault).not.toHaveBeenCalled();
  });
});
