import { describe, expect, it } from 'vitest';

import { applyDocumentShell, latinFontPreloads } from './shell';

const built = [
  'assets/inter-latin-ext-wght-normal-D1UEuuI2.woff2',
  'assets/inter-latin-wght-normal-B-_oQOMI.woff2',
  'assets/space-grotesk-latin-ext-wght-normal-D9tNdqV9.woff2',
  'assets/space-grotesk-latin-wght-normal-BhU9QXUp.woff2',
  'assets/mount-Cs0c3IUH.js',
];

describe('latinFontPreloads', () => {
  it('picks the Latin subset of each font, not Latin Extended', () => {
    expect(latinFontPreloads(built)).toEqual([
      'assets/inter-latin-wght-normal-B-_oQOMI.woff2',
      'assets/space-grotesk-latin-wght-normal-BhU9QXUp.woff2',
    ]);
  });

  it('fails the build when a font is missing', () => {
    expect(() => latinFontPreloads(built.filter((f) => !f.includes('space-grotesk-latin-wght')))).toThrow(
      /space-grotesk-latin/,
    );
  });
});

describe('applyDocumentShell', () => {
  const page = '<!doctype html>\n<html>\n  <head></head>\n  <body>\n    <div id="root"></div>\n  </body>\n</html>';

  it('puts the shell on the root, head and body', () => {
    const doc = new DOMParser().parseFromString(applyDocumentShell(page, latinFontPreloads(built)), 'text/html');
    const html = doc.documentElement;
    expect(html.getAttribute('lang')).toBe('en');
    expect(html.classList.contains('dark')).toBe(true);
    expect(html.classList.contains('h-full')).toBe(true);
    expect(doc.body.className).toBe('h-full overflow-hidden font-sans');
    expect(doc.title).toBe('Quillmar');
    expect(doc.querySelector('meta[name="description"]')?.getAttribute('content')).toBe(
      'Quillmar syncs Steam and Epic libraries, plans sessions with friends, and launches games from one Windows app.',
    );
    expect(doc.querySelector('meta[charset]')?.getAttribute('charset')).toBe('utf-8');
    for (const rel of ['shortcut icon', 'icon', 'apple-touch-icon']) {
      expect(doc.querySelector(`link[rel="${rel}"]`)?.getAttribute('href')).toBe('/favicon.svg');
    }
    const preloads = [...doc.querySelectorAll('link[rel="preload"]')];
    expect(preloads.map((l) => l.getAttribute('href'))).toEqual([
      '/assets/inter-latin-wght-normal-B-_oQOMI.woff2',
      '/assets/space-grotesk-latin-wght-normal-BhU9QXUp.woff2',
    ]);
    for (const l of preloads) {
      expect(l.getAttribute('as')).toBe('font');
      expect(l.hasAttribute('crossorigin')).toBe(true);
    }
  });

  it('replaces attributes a page brought along', () => {
    const out = applyDocumentShell('<html lang="pl" class="light"><head data-x="1"><body style="x">', []);
    expect(out).toContain('<html lang="en" class="dark font-inter font-space-grotesk h-full">');
    expect(out).toContain('<head data-x="1">');
    expect(out).toContain('<body class="h-full overflow-hidden font-sans">');
    expect(out).not.toContain('lang="pl"');
  });

  it('refuses a page without the tags it needs', () => {
    expect(() => applyDocumentShell('<html><body></body></html>', [])).toThrow(/head/);
    expect(() => applyDocumentShell('<head></head><body></body>', [])).toThrow(/html/);
  });
});
