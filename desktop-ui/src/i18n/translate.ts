// Reading the text table: dotted keys, {name} placeholders, the key itself when it is missing.
import { EN } from './texts.en';

export type Locale = 'en';
export type TextTable = typeof EN;
export type TranslateParams = Record<string, string | number | boolean | null | undefined>;

/** Every dotted key of the table, as a type, so a screen cannot name a key that does not exist. */
type Leaves<T, P extends string = ''> = {
  [K in keyof T & string]: T[K] extends string ? `${P}${K}` : Leaves<T[K], `${P}${K}.`>;
}[keyof T & string];
export type TextKey = Leaves<TextTable>;

const TABLES: Record<Locale, unknown> = { en: EN };

function lookup(table: unknown, key: string): string | undefined {
  let node: unknown = table;
  for (const part of key.split('.')) {
    if (node === null || typeof node !== 'object' || !Object.prototype.hasOwnProperty.call(node, part)) {
      return undefined;
    }
    node = (node as Record<string, unknown>)[part];
  }
  return typeof node === 'string' ? node : undefined;
}

function fill(text: string, params: TranslateParams): string {
  return text.replace(/\{(\w+)\}/g, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(params, name) && params[name] !== undefined ? String(params[name]) : whole,
  );
}

function translateIn(locale: Locale, key: string, params?: TranslateParams): string {
  const text = lookup(TABLES[locale], key);
  if (text === undefined) return key;
  return params ? fill(text, params) : text;
}

export function translate(key: TextKey | (string & {}), params?: TranslateParams): string {
  return translateIn('en', key, params);
}

export type Translator = (key: TextKey | (string & {}), params?: TranslateParams) => string;

export function createTranslator(locale: string): Translator {
  const known: Locale = Object.prototype.hasOwnProperty.call(TABLES, locale) ? (locale as Locale) : 'en';
  return (key, params) => translateIn(known, key, params);
}
