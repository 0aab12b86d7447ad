import { addTexts } from '../textTable';

export const ACCOUNT_LEGAL = addTexts('account.legal', {
  title: "Legal & privacy",
  privacy: "Privacy Policy",
  terms: "Terms of Service",
} as const);
