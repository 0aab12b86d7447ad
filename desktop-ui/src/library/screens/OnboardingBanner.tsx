// The three-step setup banner above the All games list, shown while the user's onboarding is
// under way and until they dismiss or finish it.
import { useState } from 'react';

import { readKey, writeKey } from '../../auth/storage';
import { userScopedKey } from '../../auth/userCache';
import { useTranslation } from '../../i18n/I18nProvider';
import '../../i18n/texts/common';
import '../../i18n/texts/onboarding';
import { getOnboardingStep } from '../../onboarding/onboardingState';
import './OnboardingBanner.css';

export const BANNER_DISMISSED_PREFIX = 'quillmar.hub-onboarding-banner.dismissed';
const STEPS = ['stores', 'friends', 'session'] as const;

const dismissedKey = (userId: string) => userScopedKey(BANNER_DISMISSED_PREFIX, userId);

export function shouldShowOnboardingBanner(userId: string | null | undefined): boolean {
  if (!userId) return false;
  const step = getOnboardingStep(userId);
  return step !== null && step !== 'done' && readKey(dismissedKey(userId)) !== '1';
}

export function LibraryOnboardingBanner({ userId }: { userId: string | null | undefined }) {
  const { t } = useTranslation();
  const [visible, setVisible] = useState(() => shouldShowOnboardingBanner(userId));
  const [index, setIndex] = useState(0);
  if (!visible || !userId) return null;
  const close = () => {
    // With storage blocked the banner still closes for this page.
    writeKey(dismissedKey(userId), '1');
    setVisible(false);
  };
  const step = STEPS[index];
  const last = index === STEPS.length - 1;
  return (
    <section className="onboarding-banner" aria-labelledby="onboarding-banner-title" data-testid="library-onboarding-banner">
      <div className="onboarding-banner__head">
        <span className="onboarding-banner__step">{t('common.stepOf', { current: index + 1, total: STEPS.length })}</span>
        <button type="button" className="icon-button onboarding-banner__close" aria-label={t('onboarding.banner.dismiss')} onClick={close}>
          ×
        </button>
      </div>
      <div className="onboarding-banner__bar" aria-hidden="true">
        {STEPS.map((s, i) => (
          <span key={s} className={i <= index ? 'is-filled' : undefined} />
        ))}
      </div>
      <h2 id="onboarding-banner-title">{t(`onboarding.banner.${step}.title`)}</h2>
      <p>{t(`onboarding.banner.${step}.body`, { stores: 'Steam and Epic' })}</p>
      <div className="onboarding-banner__actions">
        {index > 0 && (
          <button type="button" className="button button--ghost" onClick={() => setIndex(index - 1)}>
            {t('common.back')}
          </button>
        )}
        {last ? (
          <button type="button" className="button button--primary" onClick={close}>
            {t('common.done')}
          </button>
        ) : (
          <button type="button" className="button button--primary" onClick={() => setIndex(index + 1)}>
            {t('common.continue')}
          </button>
        )}
      </div>
    </section>
  );
}
