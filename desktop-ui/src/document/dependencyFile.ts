// Build plugin: writes the files a build read as a make-style dependency file, so the shell's
// build runs the web UI's again only when one of them changes. A test file, a fake or a note
// that no page imports is never read, so editing one rebuilds nothing.
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, resolve, sep } from 'node:path';
import type { Plugin } from 'vite';

/** `target: dep dep ...` with the characters make and Ninja treat specially escaped. */
export function dependencyFileText(target: string, files: Iterable<string>): string {
  const escape = (p: string) => p.replace(/([ #\\])/g, '\\$1').replace(/\$/g, '$$$$');
  return `${escape(target)}: ${[...files].map(escape).join(' \\\n  ')}\n`;
}

/**
 * The files of `root` among what the build read: module ids without their query, and the files
 * the config itself loaded; virtual modules and installed packages (the lock file stands for
 * those) are left out.
 */
export function filesRead(root: string, ids: Iterable<string>): string[] {
  const inside = resolve(root) + sep;
  const files = new Set<string>();
  for (const id of ids) {
    if (id.startsWith('\0')) continue;
    const file = resolve(id.replace(/[?#].*$/, ''));
    if (file.startsWith(inside) && !file.includes(`${sep}node_modules${sep}`)) files.add(file);
  }
  return [...files].sort();
}

/** With `file` given, writes it after the bundle naming `target` (the build's stamp). */
export function dependencyFile(root: string, file: string | undefined, target: string | undefined): Plugin {
  let configFiles: string[] = [];
  return {
    name: 'quillmar-dependency-file',
    apply: 'build',
    configResolved(config) {
      configFiles = [config.configFile ?? '', ...config.configFileDependencies].filter(Boolean);
    },
    generateBundle() {
      if (!file || !target) return;
      const read = filesRead(root, [...this.getModuleIds(), ...configFiles]);
      mkdirSync(dirname(file), { recursive: true });
      writeFileSync(file, dependencyFileText(target, read));
    },
  };
}
