import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { resetDeepLinkPageForTests, startDeepLinks, type PageLocation } from '../deeplink/deepLinks';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';

const replaced = vi.hoisted(() => [] as string[]);
vi.mock('../auth/AuthState', () => ({
  useAuth: () => ({ user: { id: 'u-1' }, loading: false, sessionReady: true }),
}));
vi.mock('../navigation/navigate', () => ({
  pageRouter: {},
  shellRouterReplace: (_router: unknown, href: string) => void replaced.push(href),
}));

import { BootPage } from './BootPage';

function fakeLocation(href: string): PageLocation & { went: string[] } {
  const u = new URL(href);
  const went: string[] = [];
  return { href: u.href, origin: u.origin, pathname: u.pathname, search: u.search, hash: u.hash, went, replace: (t) => void went.push(t) };
}

const flush = () => act(() => new Promise((r) => setTimeout(r, 0)));

describe('BootPage inside the shell', () => {
  let bridge: FakeShell;
  let answerRead: (urls: string[] | null) => void;

  beforeEach(() => {
    replaced.length = 0;
    window.history.replaceState(null, '', '/');
    bridge = installFakeShell();
    bridge.answer('plugin:deep-link|get_current', () => new Promise((r) => (answerRead = r)));
  });
  afterEach(() => {
    bridge.uninstall();
    resetDeepLinkPageForTests();
  });

  // A signed-in user's redirect must not overtake the page load of a link given at start.
  it('waits for the links given at start and leaves the page to a link that takes it', async () => {
    const page = fakeLocation('quillmar-app://localhost/');
    const links = startDeepLinks(page);
    render(<BootPage />);
    await flush();
    expect(replaced).toEqual([]);
    answerRead(['quillmar:/sessions/']);
    await links;
    await flush();
    expect(page.went).toEqual(['/sessions/']);
    expect(replaced).toEqual([]);
  });

  it('goes on to the launcher once the read gives no link', async () => {
    const links = startDeepLinks(fakeLocation('quillmar-app://localhost/'));
    render(<BootPage />);
    await flush();
    answerRead(null);
    await links;
    await flush();
    expect(replaced).toEqual(['/dashboard/']);
  });
});

describe('BootPage on a path that is no page', () => {
  afterEach(() => window.history.replaceState(null, '', '/'));

  it('shows the not-found page with a way to the launcher, and does not redirect', async () => {
    replaced.length = 0;
    window.history.replaceState(null, '', '/no/such/page/');
    render(<BootPage />);
    await flush();
    expect(screen.getByText('This page could not be found.')).toBeTruthy();
    expect(screen.getByRole('link', { name: 'Dashboard' }).getAttribute('href')).toBe('/index.html');
    expect(screen.queryByText('Starting Quillmar…')).toBeNull();
    expect(replaced).toEqual([]);
  });
});
