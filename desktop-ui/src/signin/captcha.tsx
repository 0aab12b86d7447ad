import { useEffect, useRef, useState } from 'react';

import { CAPTCHA_HOST, CAPTCHA_SITE_KEY } from '../config/buildSettings';
import { loadPublicConfig } from '../oauth/hostedConfig';
import '../i18n/texts/auth';
import { translate as t } from '../i18n/translate';

type WidgetOptions = {
  sitekey: string;
  theme: 'dark';
  callback: (token: string) => void;
  'expired-callback': () => void;
  'error-callback': () => void;
};
type WidgetApi = { render(el: HTMLElement, o: WidgetOptions): string; remove(id: string): void };

let siteKey = CAPTCHA_SITE_KEY.trim();
let scriptLoad: Promise<boolean> | null = null;

export function isCaptchaEnabled(): boolean {
  return siteKey !== '';
}

function widgetApi(): WidgetApi | null {
  return ((globalThis as { turnstile?: WidgetApi }).turnstile) ?? null;
}

/** Loads the widget script once per page; resolves false when it could not be loaded. */
export function loadCaptchaScript(): Promise<boolean> {
  if (!scriptLoad) {
    scriptLoad = new Promise<boolean>((resolve) => {
      const s = document.createElement('script');
      s.src = `https://${CAPTCHA_HOST}/turnstile/v0/api.js?render=explicit`;
      s.async = true;
      s.defer = true;
      s.onload = () => resolve(true);
      s.onerror = () => resolve(false);
      document.head.appendChild(s);
    });
  }
  return scriptLoad;
}

type GateProps = {
  onToken: (token: string | null) => void;
  onExpire?: () => void;
  loadErrorMessage?: string;
};

export function CaptchaGate({ onToken, onExpire, loadErrorMessage }: GateProps) {
  const box = useRef<HTMLDivElement>(null);
  const [failed, setFailed] = useState(false);
  const handlers = useRef({ onToken, onExpire });
  handlers.current = { onToken, onExpire };

  useEffect(() => {
    let live = true;
    let widgetId: string | null = null;
    const fail = () => {
      setFailed(true);
      handlers.current.onToken(null);
    };
    if (!siteKey) {
      fail();
      return;
    }
    void loadCaptchaScript().then((ok) => {
      if (!live) return;
      const w = widgetApi();
      if (!ok || !w || !box.current) {
        fail();
        return;
      }
      try {
        widgetId = w.render(box.current, {
          sitekey: siteKey,
          theme: 'dark',
          callback: (tok) => handlers.current.onToken(tok),
          'expired-callback': () => {
            handlers.current.onToken(null);
            handlers.current.onExpire?.();
          },
          'error-callback': () => handlers.current.onToken(null),
        });
      } catch {
        fail();
      }
    });
    return () => {
      live = false;
      if (widgetId !== null) {
        try { widgetApi()?.remove(widgetId); } catch { /* widget already gone */ }
      }
    };
  }, []);

  return (
    <div className="captcha-gate">
      <div ref={box} className="captcha-gate__box" style={failed ? undefined : { minHeight: 65 }} />
      {failed && <p className="form-error" role="alert">{loadErrorMessage ?? t('auth.errors.captchaLoadFailed')}</p>}
    </div>
  );
}

export type CaptchaAuthConfig = { widgetConfigured: boolean; apiRequiresCaptcha: boolean; configLoaded: boolean; misconfigured: boolean };

export function useCaptchaAuthConfig(): CaptchaAuthConfig {
  const [required, setRequired] = useState<boolean | null>(null);
  useEffect(() => {
    let live = true;
    void loadPublicConfig().then((pc) => { if (live) setRequired(pc.turnstileRequired); });
    return () => { live = false; };
  }, []);
  const widgetConfigured = isCaptchaEnabled();
  const configLoaded = required !== null;
  const apiRequiresCaptcha = required === true;
  return { widgetConfigured, apiRequiresCaptcha, configLoaded, misconfigured: configLoaded && apiRequiresCaptcha && !widgetConfigured };
}

/** The captcha rule every form applies before sending: null when it may send. */
export function captchaBlock(cfg: CaptchaAuthConfig, token: string | null): string | null {
  if (cfg.misconfigured) return t('auth.errors.captchaMisconfigured');
  if (cfg.widgetConfigured && !token) return t('auth.errors.captchaRequired');
  return null;
}

/** Test hook: another built-in site key and a fresh script load. */
export function resetCaptchaForTests(key: string = CAPTCHA_SITE_KEY.trim()): void {
  siteKey = key;
  scriptLoad = null;
}
