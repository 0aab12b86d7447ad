import { addTexts } from '../textTable';

export const PRODUCT_SCOPE = addTexts('productScope', {
  mvpStores: "Steam and Epic",
} as const);
