// Help and feedback (support mails) and Legal & privacy (the policy pages): the two sections that
// only send the user somewhere outside the app.
import { openUrlInSystemBrowser } from '../frame/openUrl';
import { buildSupportMailtoUrl, type SupportMailKind } from '../frame/supportMail';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/account';
import '../i18n/texts/account.legal';
import '../i18n/texts/common';
import type { TextKey } from '../i18n/translate';
import { isShellWebview } from '../shell/bridge';
import { legalPolicyUrl } from '../signin/components';
import { Section } from './AccountSection';
import { useMessageAt, type ShowMessage } from './SectionMessage';

const MAILS = [
  { kind: 'bug', label: 'account.help.reportBug' },
  { kind: 'suggestion', label: 'account.help.sendSuggestion' },
] as const satisfies readonly { kind: SupportMailKind; label: TextKey }[];

const POLICIES = [
  { policy: 'privacy', label: 'account.legal.privacy' },
  { policy: 'terms', label: 'account.legal.terms' },
] as const satisfies readonly { policy: string; label: TextKey }[];

function useOpenExternal(show: ShowMessage): (url: string) => Promise<void> {
  const { t } = useTranslation();
  return async (url) => {
    show(null);
    try {
      await openUrlInSystemBrowser(url);
    } catch {
      show({ text: t('common.somethingWentWrong'), ok: false });
    }
  };
}

/** The mails carry the support reference of the logs box when the shell gave one. */
export function HelpSection({ correlationId }: { correlationId: string | null }) {
  const { t } = useTranslation();
  const { show, line } = useMessageAt('help');
  const openExternal = useOpenExternal(show);
  const sendMail = (kind: SupportMailKind) => {
    const url = buildSupportMailtoUrl(kind, 'desktop', correlationId);
    if (isShellWebview()) {
      void openExternal(url);
    } else {
      // A browser hands a mailto: address to the mail program without leaving the page.
      show(null);
      window.location.assign(url);
    }
  };
  return (
    <Section id="help" title={t('account.help.title')} intro={t('account.help.intro')}>
      <div className="account-actions">
        {MAILS.map(({ kind, label }) => (
          <button key={kind} type="button" className="button button--outline" onClick={() => sendMail(kind)}>
            {t(label)}
          </button>
        ))}
      </div>
      {line}
    </Section>
  );
}

export function LegalSection() {
  const { t } = useTranslation();
  const { show, line } = useMessageAt('legal');
  const openExternal = useOpenExternal(show);
  return (
    <Section id="legal" title={t('account.legal.title')}>
      <div className="account-actions">
        {POLICIES.map(({ policy, label }) => (
          <button key={policy} type="button" className="link-button" onClick={() => void openExternal(legalPolicyUrl(policy))}>
            {t(label)}
          </button>
        ))}
      </div>
      {line}
    </Section>
  );
}
