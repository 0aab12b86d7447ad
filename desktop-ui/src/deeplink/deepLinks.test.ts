import { afterEach, describe, expect, it, vi } from 'vitest';

import {
  deepLinkTarget,
  handleDeepLinkUrls,
  leavingForDeepLink,
  resetDeepLinkPageForTests,
  startDeepLinks,
  startDeepLinksHandled,
  type PageLocation,
} from './deepLinks';
import { installFakeShell } from '../testing/fakeShell';

function page(href: string): PageLocation & { replaced: string[] } {
  const u = new URL(href);
  const replaced: string[] = [];
  return {
    href: u.href,
    origin: u.origin,
    pathname: u.pathname,
    search: u.search,
    hash: u.hash,
    replaced,
    replace: (url: string) => void replaced.push(url),
  };
}

const HERE = 'https://quillmar.localhost/dashboard/';

describe('deepLinkTarget', () => {
  it.each([
    ['quillmar:/sessions/', '/sessions/'],
    ['quillmar:///sessions/', '/sessions/'],
    ['quillmar:/dashboard/?x=1#y', '/dashboard/?x=1#y'],
    ['quillmar:/sessions/new/', '/sessions/new/'],
    ['quillmar:/account', '/account'],
    ['quillmar:/games/index.html', '/games/index.html'],
    ['QUILLMAR:/friends/', '/friends/'],
    // The host is not part of the path: this one leads to "/".
    ['quillmar://sessions/', null],
    ['quillmar:/', null],
    ['quillmar:', null],
    // A host never becomes the target: only the path is used, on this page's origin.
    ['quillmar://evil.example/sessions/', '/sessions/'],
    ['quillmar:////evil.example/sessions/', null],
    ['https://quillmar.localhost/sessions/', null],
    ['not a url', null],
    // Pages that act on their query are never opened from a link.
    ['quillmar:/auth/callback/?code=x', null],
    ['quillmar:/login/', null],
    ['quillmar:/reset-password/?token=t', null],
    ['quillmar:/register/', null],
    ['quillmar:/sessions/../auth/callback/', null],
    ['quillmar:/nowhere/', null],
  ])('%s -> %s', (text, expected) => {
    expect(deepLinkTarget(text, page(HERE))).toBe(expected);
  });
});

describe('handleDeepLinkUrls', () => {
  it('loads only the first usable link', () => {
    const p = page(HERE);
    expect(handleDeepLinkUrls(['https://x/', 'quillmar://sessions/', 'quillmar:/games/', 'quillmar:/friends/'], p)).toBe('/games/');
    expect(p.replaced).toEqual(['/games/']);
  });

  it.each([
    ['https://quillmar.localhost/sessions/', 'quillmar:/sessions/'],
    ['https://quillmar.localhost/sessions/index.html', 'quillmar:/sessions/'],
    ['https://quillmar.localhost/sessions/?a=1', 'quillmar:/sessions?a=1'],
  ])('does nothing on %s for %s, even when a later link differs', (href, link) => {
    const p = page(href);
    expect(handleDeepLinkUrls([link, 'quillmar:/games/'], p)).toBeNull();
    expect(p.replaced).toEqual([]);
  });

  it('a different query or fragment is another page', () => {
    const p = page('https://quillmar.localhost/sessions/?a=1');
    handleDeepLinkUrls(['quillmar:/sessions/?a=2'], p);
    expect(p.replaced).toEqual(['/sessions/?a=2']);
  });

  it.each([[null], [[]], [undefined]])('does nothing for %s', (urls) => {
    const p = page(HERE);
    expect(handleDeepLinkUrls(urls, p)).toBeNull();
    expect(p.replaced).toEqual([]);
  });
});

/**
 * The shell's side: links given at start or by a second start stay current until the page
 * takes them with get_current; a second start also emits them.
 */
function shellLinks(initial: string[] | null = null) {
  const bridge = installFakeShell();
  const shell = {
    bridge,
    current: initial as string[] | null,
    secondStart(urls: string[]) {
      shell.current = urls;
      bridge.emit('deep-link://new-url', urls);
    },
  };
  bridge.answer('plugin:deep-link|get_current', () => {
    const taken = shell.current;
    shell.current = null;
    return taken;
  });
  return shell;
}

const settle = () => new Promise((r) => setTimeout(r, 0));

describe('startDeepLinks', () => {
  afterEach(() => {
    vi.restoreAllMocks();
    resetDeepLinkPageForTests();
  });

  it('handles the links given at start, then each later one', async () => {
    const shell = shellLinks(['quillmar:/friends/']);
    const p = page(HERE);
    const stop = await startDeepLinks(p);
    expect(p.replaced).toEqual(['/friends/']);
    expect(leavingForDeepLink()).toBe(true);
    shell.secondStart(['quillmar:/auth/callback/']);
    await settle();
    shell.secondStart(['quillmar:/account/']);
    await settle();
    expect(p.replaced).toEqual(['/friends/', '/account/']);
    stop();
    shell.secondStart(['quillmar:/games/']);
    await settle();
    expect(p.replaced).toHaveLength(2);
    shell.bridge.uninstall();
  });

  // A link naming the page shown changes nothing now, and must not be found by the next page
  // load either: it would send the user back to a page they have since left.
  it.each([
    ['names the page shown', 'quillmar:/dashboard/'],
    ['is not usable', 'quillmar:/auth/callback/?code=x'],
  ])('settles a later link that %s, so no later page load follows it', async (_name, link) => {
    const shell = shellLinks();
    const p = page(HERE);
    const stop = await startDeepLinks(p);
    shell.secondStart([link]);
    await settle();
    expect(p.replaced).toEqual([]);
    expect(shell.current).toBeNull();
    expect(leavingForDeepLink()).toBe(false);
    stop();
    shell.bridge.uninstall();
  });

  it('the start read settles what it finds, also a link to the page shown', async () => {
    const shell = shellLinks(['quillmar:/dashboard/']);
    const p = page(HERE);
    (await startDeepLinks(p))();
    expect(p.replaced).toEqual([]);
    expect(shell.current).toBeNull();
    shell.bridge.uninstall();
  });

  // The read's answer and the events come by different ways, so an event can overtake the
  // answer to a read made before the link arrived (null), or come with a read that also has it.
  it.each([
    ['the read was answered before the link came', false],
    ['the read also gives the link', true],
  ])('follows a link handed over while the start links are read, once: %s', async (_name, readHasIt) => {
    const shell = shellLinks();
    const p = page(HERE);
    let reads = 0;
    shell.bridge.answer('plugin:deep-link|get_current', () => {
      reads += 1;
      // The first read: the second start comes while it is answered.
      if (reads === 1) shell.secondStart(['quillmar:/sessions/']);
      if (reads === 1 && !readHasIt) return null;
      const taken = shell.current;
      shell.current = null;
      return taken;
    });
    const stop = await startDeepLinks(p);
    await settle();
    expect(p.replaced).toEqual(['/sessions/']);
    stop();
    shell.bridge.uninstall();
  });

  it('tells the boot page when the start links are handled', async () => {
    const shell = shellLinks(['quillmar:/sessions/']);
    let handled = false;
    void startDeepLinksHandled().then(() => {
      handled = true;
    });
    const p = page(HERE);
    const started = startDeepLinks(p);
    await settle();
    (await started)();
    await settle();
    expect(handled).toBe(true);
    expect(leavingForDeepLink()).toBe(true);
    shell.bridge.uninstall();
  });

  it('passes a failing read on to the caller, and still lets the boot page go on', async () => {
    const bridge = installFakeShell();
    bridge.answer('plugin:deep-link|get_current', () => Promise.reject(new Error('no plug-in')));
    await expect(startDeepLinks(page(HERE))).rejects.toThrow('no plug-in');
    expect(bridge.listenerCount('deep-link://new-url')).toBe(0);
    await startDeepLinksHandled();
    expect(leavingForDeepLink()).toBe(false);
    bridge.uninstall();
  });
});
