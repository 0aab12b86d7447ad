// Connected platforms: one row per integrated store, linked or not, with its unlink button.
import { payloadText } from '../api/payloadText';
import { useConfirmDialog } from '../frame/ConfirmDialog';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/account';
import '../i18n/texts/common';
import '../i18n/texts/platforms';
import { unlinkConfirmText, usePlatformMutations, type PlatformStatus } from '../library/platformMutations';
import { usePlatformStatuses } from '../library/queries';
import { formatUserDateTime } from '../time/zones';
import { Section } from './AccountSection';
import { useMessageAt } from './SectionMessage';
import './PlatformsSection.css';

const STORES = [
  { platform: 'steam', nameKey: 'platforms.storeSteam', linkedColor: '#66c0f4' },
  { platform: 'epic', nameKey: 'platforms.storeEpic', linkedColor: '#ffffff' },
] as const;
const UNLINKED_COLOR = '#3f3f46';

/** The account shown for a linked store: the Steam id, else the Epic display name, else the id. */
export function linkedAccountText(status: PlatformStatus, t: (key: 'platforms.accountSteam', p: { id: string }) => string): string {
  const id = payloadText(status.accountId) || payloadText(status.steamId);
  if (status.platform === 'steam') return id ? t('platforms.accountSteam', { id }) : '';
  return payloadText(status.displayName) || id;
}

export function PlatformsSection({ zone }: { zone: string | null }) {
  const { t } = useTranslation();
  const { show, line } = useMessageAt('platforms');
  const dialogs = useConfirmDialog();
  const statuses = usePlatformStatuses();
  const mutations = usePlatformMutations();
  const byPlatform = new Map((statuses.data ?? []).map((s) => [String(s.platform).toLowerCase(), s]));

  const unlink = async (platform: string, name: string) => {
    show(null);
    const sure = await dialogs.confirm({
      message: unlinkConfirmText(name),
      destructive: true,
      confirmLabel: t('platforms.unlink'),
    });
    if (!sure) return;
    const outcome = platform === 'steam' ? await mutations.unlinkSteam() : await mutations.unlinkPlatform(platform);
    // A success needs no words (the row changes); a failure must not pass silently.
    if (!outcome.ok) show({ text: outcome.message, ok: false });
  };

  return (
    <Section id="platforms" title={t('account.platforms.title')} intro={t('account.platforms.intro')}>
      <ul className="platform-rows">
        {STORES.map(({ platform, nameKey, linkedColor }) => {
          const status = byPlatform.get(platform);
          const linked = status?.linked === true;
          const name = t(nameKey);
          const pending = mutations.pending === (platform === 'steam' ? 'unlinkSteam' : 'unlinkPlatform');
          const account = linked && status ? linkedAccountText(status, t) : '';
          const syncedAt = linked ? status?.syncedAt ?? status?.lastSyncedAt : undefined;
          return (
            <li key={platform} className="platform-row" data-platform={platform} data-linked={linked ? 'true' : 'false'}>
              <span className="platform-row__dot" aria-hidden="true" style={{ backgroundColor: linked ? linkedColor : UNLINKED_COLOR }} />
              <div className="platform-row__text">
                <span className="platform-row__name">{name}</span>
                {linked ? (
                  <>
                    {account && <span className="platform-row__detail">{account}</span>}
                    {typeof syncedAt === 'string' || typeof syncedAt === 'number' ? (
                      <span className="platform-row__detail">{t('platforms.libraryUpdated', { when: formatUserDateTime(syncedAt, zone) })}</span>
                    ) : null}
                  </>
                ) : (
                  <span className="platform-row__detail">{t('common.notConnected')}</span>
                )}
              </div>
              {linked && (
                <button type="button" className="button button--outline button--small" disabled={pending} onClick={() => void unlink(platform, name)}>
                  {pending ? t('platforms.unlinking') : t('platforms.unlink')}
                </button>
              )}
            </li>
          );
        })}
      </ul>
      {line}
    </Section>
  );
}
