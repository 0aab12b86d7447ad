import { afterEach, describe, expect, it, vi } from 'vitest';

import { deepLinkTarget, handleDeepLinkUrls, startDeepLinks, type PageLocation } from './deepLinks';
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

describe('startDeepLinks', () => {
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it('handles the links given at start, then each later event', async () => {
    const bridge = installFakeShell();
    bridge.answer('plugin:deep-link|get_current', () => ['quillmar:/friends/']);
    const p = page(HERE);
    const stop = await startDeepLinks(p);
    expect(p.replaced).toEqual(['/friends/']);
    bridge.emit('deep-link://new-url', ['quillmar:/auth/callback/']);
    bridge.emit('deep-link://new-url', ['quillmar:/account/']);
    expect(p.replaced).toEqual(['/friends/', '/account/']);
    stop();
    bridge.emit('deep-link://new-url', ['quillmar:/games/']);
    expect(p.replaced).toHaveLength(2);
    bridge.uninstall();
  });

  // The read's answer and the events come by different ways, so an event can overtake the
  // answer to a read made before the link arrived (null), or come with a read that also has it.
  it.each([
    ['the read was answered before the link came', null],
    ['the read also gives the link', ['quillmar:/sessions/']],
  ])('follows a link handed over while the start links are read, once: %s', async (_name, readAnswer) => {
    const bridge = installFakeShell();
    const p = page(HERE);
    bridge.answer('plugin:deep-link|get_current', () => {
      bridge.emit('deep-link://new-url', ['quillmar:/sessions/']);
      return readAnswer;
    });
    const stop = await startDeepLinks(p);
    expect(p.replaced).toEqual(['/sessions/']);
    stop();
    bridge.uninstall();
  });

  it('passes a failing read on to the caller', async () => {
    const bridge = installFakeShell();
    bridge.answer('plugin:deep-link|get_current', () => Promise.reject(new Error('no plug-in')));
    await expect(startDeepLinks(page(HERE))).rejects.toThrow('no plug-in');
    expect(bridge.listenerCount('deep-link://new-url')).toBe(0);
    bridge.uninstall();
  });
});
