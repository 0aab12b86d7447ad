// The dashboard's three setup steps after onboarding: stores, friends, a first session.
import { useEffect, useState, type ReactNode } from 'react';

import { useAuth } from '../auth/AuthState';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/common';
import '../i18n/texts/onboarding';
import { anyStoreLinked } from '../library/platformMutations';
import { usePlatformStatuses } from '../library/queries';
import { AddGameModal } from '../library/screens/AddGameModal';
import { ShellSafeLink } from '../navigation/ShellSafeLink';
import { DiscordOnboardingSetupPanel } from './DiscordOnboardingSetupPanel';
import { EmailInviteForm } from './EmailInviteForm';
import {
  dismissSetupBanner,
  getSetupBannerProgress,
  isSetupBannerDismissed,
  setSetupBannerProgress,
  setupBannerStep,
} from './setupBannerState';
import { SetupMessageLine, type SetupMessage } from './SetupMessageLine';
import './onboarding.css';

const TOTAL_STEPS = 3;
const STORES = 'Steam and Epic';

export interface DashboardSetupBannerProps {
  /** Opens the add-game dialog (step 1's "Continue"); without it the banner opens its own. */
  onAddGames?: () => void;
}

export function DashboardSetupBanner({ onAddGames }: DashboardSetupBannerProps) {
  const { user } = useAuth();
  const [adding, setAdding] = useState(false);
  if (!user) return null;
  return (
    <>
      <SetupBanner key={user.id} userId={user.id} onAddGames={onAddGames ?? (() => setAdding(true))} />
      {!onAddGames && <AddGameModal open={adding} onClose={() => setAdding(false)} />}
    </>
  );
}

function SetupBanner({ userId, onAddGames }: { userId: string; onAddGames: () => void }) {
  const { t } = useTranslation();
  const statuses = usePlatformStatuses();
  const [progress, setProgressState] = useState(() => getSetupBannerProgress(userId));
  const [dismissed, setDismissed] = useState(() => isSetupBannerDismissed(userId));
  const [message, setMessage] = useState<SetupMessage>(null);

  useEffect(() => {
    setProgressState(getSetupBannerProgress(userId));
    setDismissed(isSetupBannerDismissed(userId));
  }, [userId]);

  const step = setupBannerStep(progress, anyStoreLinked(statuses.data));
  if (step === null || dismissed) return null;

  const advance = (value: number) => {
    setSetupBannerProgress(userId, value);
    setProgressState(value);
  };

  const dismiss = () => {
    dismissSetupBanner(userId);
    setDismissed(true);
  };

  let title: string;
  let body: string;
  let actions: ReactNode;
  let extra: ReactNode = null;
  if (step === 1) {
    title = t('onboarding.miniLibrary.step1.title');
    body = t('onboarding.miniLibrary.step1.body', { stores: STORES });
    actions = (
      <>
        <button type="button" className="button button--small" onClick={onAddGames}>
          {t('onboarding.miniLibrary.step1.continue')}
        </button>
        <ShellSafeLink href="/games/" className="button button--outline button--small">
          {t('onboarding.miniLibrary.step1.allGames')}
        </ShellSafeLink>
      </>
    );
  } else if (step === 2) {
    title = t('onboarding.miniLibrary.step2.title');
    body = t('onboarding.miniLibrary.step2.body');
    actions = (
      <>
        <EmailInviteForm
          sendLabel={t('onboarding.miniLibrary.step2.sendInvitation')}
          buttonClassName="button button--small"
          onMessage={setMessage}
          onSent={() => advance(2)}
        />
        <button type="button" className="button button--ghost button--small" onClick={() => advance(2)}>
          {t('onboarding.miniLibrary.step2.skip')}
        </button>
        <ShellSafeLink href="/friends/" className="button button--outline button--small">
          {t('onboarding.miniLibrary.step2.openFriends')}
        </ShellSafeLink>
      </>
    );
    extra = <DiscordOnboardingSetupPanel returnPath="/dashboard/" onMessage={setMessage} />;
  } else {
    title = t('onboarding.miniLibrary.step3.title');
    body = t('onboarding.miniLibrary.step3.body');
    actions = (
      <>
        <ShellSafeLink href="/sessions/new/" className="button button--small" onClick={() => advance(3)}>
          {t('onboarding.miniLibrary.step3.planSession')}
        </ShellSafeLink>
        <button type="button" className="button button--ghost button--small" onClick={() => advance(3)}>
          {t('onboarding.miniLibrary.step3.skip')}
        </button>
      </>
    );
  }

  return (
    <section className="setup-banner" aria-labelledby="setup-banner-title" data-step={step}>
      <div className="setup-banner__top">
        <p className="setup-banner__step">{t('common.stepOf', { current: step, total: TOTAL_STEPS })}</p>
        <button type="button" className="icon-button setup-banner__close" aria-label={t('common.dismiss')} title={t('common.dismiss')} onClick={dismiss}>
          ✕
        </button>
      </div>
      <div className="setup-banner__bar" aria-hidden="true">
        {Array.from({ length: TOTAL_STEPS }, (_, i) => (
          <span key={i} className={`setup-banner__segment${i < step ? ' setup-banner__segment--filled' : ''}`} />
        ))}
      </div>
      <h2 id="setup-banner-title" className="setup-banner__title">
        {title}
      </h2>
      <p className="setup-banner__body">{body}</p>
      <div className="setup-banner__actions">{actions}</div>
      {extra}
      <SetupMessageLine message={message} />
    </section>
  );
}
