// The document shell every page file carries: language, dark theme and font classes on the
// root element, the body classes, and in the head the title, description, icons and a preload
// of the Latin subsets of both fonts. Applied to the built HTML by the build plugin.

import { EN } from '../i18n/texts.en';

// The page title and description are texts of the table like every other.
export const DOCUMENT_TITLE = EN.app.brandName;
export const DOCUMENT_DESCRIPTION = EN.app.metadataDescription;
export const HTML_CLASSES = 'dark font-inter font-space-grotesk h-full';
export const BODY_CLASSES = 'h-full overflow-hidden font-sans';
export const ICON_HREF = '/favicon.svg';

/** Built font files whose Latin subsets every page preloads. */
const LATIN_FONT_PATTERNS = [/(^|\/)inter-latin-wght-normal[-.][^/]*\.woff2$/, /(^|\/)space-grotesk-latin-wght-normal[-.][^/]*\.woff2$/];

/** The built font files to preload, in the order of the fonts (text font first). */
export function latinFontPreloads(builtFiles: readonly string[]): string[] {
  const found: string[] = [];
  for (const pattern of LATIN_FONT_PATTERNS) {
    const match = builtFiles.find((f) => pattern.test(f));
    if (!match) throw new Error(`no built file for the font preload ${pattern}`);
    found.push(match);
  }
  return found;
}

function escapeAttribute(value: string): string {
  return value.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');
}

/** The head elements of the shell, with preloads of the given built font files. */
export function shellHead(fontFiles: readonly string[]): string {
  const lines = [
    '<meta charset="utf-8">',
    '<meta name="viewport" content="width=device-width, initial-scale=1">',
    `<title>${DOCUMENT_TITLE}</title>`,
    `<meta name="description" content="${escapeAttribute(DOCUMENT_DESCRIPTION)}">`,
    `<link rel="shortcut icon" href="${ICON_HREF}">`,
    `<link rel="icon" href="${ICON_HREF}" type="image/svg+xml">`,
    `<link rel="apple-touch-icon" href="${ICON_HREF}">`,
    ...fontFiles.map(
      (f) => `<link rel="preload" href="/${escapeAttribute(f)}" as="font" type="font/woff2" crossorigin>`,
    ),
  ];
  return lines.join('\n    ');
}

/**
 * Puts the shell into a page: the root and body elements get their attributes and the head
 * gets its elements. A page that lacks one of the three tags is a build error.
 */
export function applyDocumentShell(html: string, fontFiles: readonly string[]): string {
  const steps: [RegExp, (tag: string) => string][] = [
    [/<html(\s[^>]*)?>/i, () => `<html lang="en" class="${HTML_CLASSES}">`],
    [/<head(\s[^>]*)?>/i, (tag) => `${tag}\n    ${shellHead(fontFiles)}`],
    [/<body(\s[^>]*)?>/i, () => `<body class="${BODY_CLASSES}">`],
  ];
  let out = html;
  for (const [pattern, replace] of steps) {
    const m = pattern.exec(out);
    if (!m) throw new Error(`page has no ${pattern.source.slice(1, 6)} tag`);
    out = out.slice(0, m.index) + replace(m[0]) + out.slice(m.index + m[0].length);
  }
  return out;
}
