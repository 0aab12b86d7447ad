// Deployment values fixed when the program is built (cmake/build_settings.cmake). Empty texts
// mean "not configured"; each user of a value says what it does then.
declare const __QM_API_BASE_URL__: string;
declare const __QM_WEB_SITE_URL__: string;
declare const __QM_SUPPORT_EMAIL__: string;
declare const __QM_SIGNIN_SERVICE_URL__: string;
declare const __QM_SIGNIN_PUBLISHABLE_KEY__: string;
declare const __QM_CAPTCHA_SITE_KEY__: string;
declare const __QM_CAPTCHA_HOST__: string;

export const API_BASE_URL: string = __QM_API_BASE_URL__;
export const WEB_SITE_URL: string = __QM_WEB_SITE_URL__;
export const SUPPORT_EMAIL: string = __QM_SUPPORT_EMAIL__;
export const SIGNIN_SERVICE_URL: string = __QM_SIGNIN_SERVICE_URL__;
export const SIGNIN_PUBLISHABLE_KEY: string = __QM_SIGNIN_PUBLISHABLE_KEY__;
export const CAPTCHA_SITE_KEY: string = __QM_CAPTCHA_SITE_KEY__;
export const CAPTCHA_HOST: string = __QM_CAPTCHA_HOST__;
