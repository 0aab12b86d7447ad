import { WEB_SITE_URL } from '../config/buildSettings';
import { translate } from '../i18n/translate';

// The web site named in the fall-back texts, where the installer can be fetched by hand.
function webSiteHost(): string {
  try {
    return new URL(WEB_SITE_URL).hostname || 'quillmar.app';
  } catch {
    return 'quillmar.app';
  }
}

export type UpdaterErrorKind = 'network' | 'signature' | 'timeout' | 'noUpdate' | 'generic';

export function updaterErrorText(kind: UpdaterErrorKind): string {
  return translate(`updater.errors.${kind}`, { host: webSiteHost() });
}
