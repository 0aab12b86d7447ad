// The English texts this page has loaded. Each file under texts/ holds one object of the table (a
// group, or an object of a group that pages load apart from the rest of it, which the group's file
// then leaves out) and adds it here when it is imported. A module that names a key imports the file
// that holds it (a test holds every module to that), so the texts are loaded wherever one of their
// keys can be shown, and a page carries the texts of what it shows and no others.
const loaded = new Map<string, unknown>();

/** Adds the object of texts at a dotted path ("auth", "account.legal") to the page's table. */
export function addTexts<T extends object>(path: string, texts: T): T {
  loaded.set(path, texts);
  return texts;
}

/**
 * The text of a dotted key, walked one member per part below the deepest loaded object on its
 * path; undefined when no object on its path is loaded, a member is missing, or it is no text.
 */
export function loadedText(key: string): string | undefined {
  const parts = key.split('.');
  for (let depth = parts.length - 1; depth > 0; depth--) {
    const root = loaded.get(parts.slice(0, depth).join('.'));
    if (root !== undefined) return walk(root, parts.slice(depth));
  }
  return undefined;
}

function walk(root: unknown, parts: string[]): string | undefined {
  let node: unknown = root;
  for (const part of parts) {
    if (node === null || typeof node !== 'object' || !Object.prototype.hasOwnProperty.call(node, part)) return undefined;
    node = (node as Record<string, unknown>)[part];
  }
  return typeof node === 'string' ? node : undefined;
}
