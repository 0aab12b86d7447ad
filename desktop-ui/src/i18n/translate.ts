// Reading the text table: dotted keys, {name} placeholders, the key itself when it is missing.
// The table is the texts the page has loaded (textTable.ts); every key of the whole table is a
// type all the same, which costs the page nothing.
import { loadedText } from './textTable';
import type { EN } from './texts.en';

export type Locale = 'en';
export type TextTable = typeof EN;
export type TranslateParams = Record<string, string | number | boolean | null | undefined>;

/** Every dotted key of the table, as a type, so a screen cannot name a key that does not exist. */
type Leaves<T, P extends string = ''> = {
  [K in keyof T & string]: T[K] extends string ? `${P}${K}` : Leaves<T[K], `${P}${K}.`>;
}[keyof T & string];
export type TextKey = Leaves<TextTable>;

const TABLES: Record<Locale, (key: string) => string | undefined> = { en: loadedText };

function fill(text: string, params: TranslateParams): string {
  return text.replace(/\{(\w+)\}/g, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(params, name) && params[name] !== undefined ? String(params[name]) : whole,
  );
}

function translateIn(locale: Locale, key: string, params?: TranslateParams): string {
  const text = TABLES[locale](key);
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
