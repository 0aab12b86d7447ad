import { createContext, useContext, useMemo, type ReactNode } from 'react';

import { createTranslator, type Locale, type Translator } from './translate';

interface I18nValue {
  locale: Locale;
  t: Translator;
}

const fallback: I18nValue = { locale: 'en', t: createTranslator('en') };
const I18nContext = createContext<I18nValue | null>(null);

export function I18nProvider({ children }: { children: ReactNode }) {
  const value = useMemo<I18nValue>(() => ({ locale: 'en', t: createTranslator('en') }), []);
  return <I18nContext.Provider value={value}>{children}</I18nContext.Provider>;
}

export function useTranslation(): I18nValue {
  return useContext(I18nContext) ?? fallback;
}
