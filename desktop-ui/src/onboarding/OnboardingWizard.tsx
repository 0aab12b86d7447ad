// The first-run setup, a modal over the launcher while the user's onboarding step is active:
// usual play hours, stores, Discord (when the service has it) and friends.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState, type ReactNode } from 'react';

import { api, formatCommonApiError } from '../api';
import { useAuth } from '../auth/AuthState';
import { useLauncherWarm } from '../components/launcherContexts';
import { useModalDialog } from '../components/useOverlay';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/common';
import '../i18n/texts/onboarding';
import { translate } from '../i18n/translate';
import { hrefToLauncherClientRoute, hrefToLauncherTab } from '../navigation/hrefs';
import { pageRouter, shellRouterReplace } from '../navigation/navigate';
import { ShellSafeLink } from '../navigation/ShellSafeLink';
import { PlatformStoreConnectPanel, type PanelMessage } from '../oauth/PlatformStoreConnectPanel';
import { fetchDiscordConfigured } from '../oauth/useDiscordConnection';
import { anyStoreLinked } from '../library/platformMutations';
import { usePlatformStatuses } from '../library/queries';
import { qk } from '../query/keys';
import { useDisplayTimeZone } from '../time/useDisplayTimeZone';
import { DiscordOnboardingSetupPanel } from './DiscordOnboardingSetupPanel';
import { EmailInviteForm } from './EmailInviteForm';
import { completeOnboarding, getOnboardingStep, isOnboardingActive, setOnboardingStep, type OnboardingStep } from './onboardingState';
import { PlaySlotPicker } from './PlaySlotPicker';
import type { PlaySlot } from './playSlots';
import { SetupMessageLine, type SetupMessage } from './SetupMessageLine';
import './onboarding.css';

const DASHBOARD = '/dashboard/';
const STEAM_ERROR_MAX = 200;

const onDashboard = () => hrefToLauncherTab(window.location.pathname) === 'dashboard';

/**
 * Back to the plain dashboard address without a history entry. On the dashboard itself only the
 * query and fragment go, so the page is not loaded again and the wizard keeps its message.
 */
export function replaceWithDashboard(): void {
  if (onDashboard()) {
    if (window.location.search || window.location.hash) window.history.replaceState(window.history.state, '', window.location.pathname);
    return;
  }
  shellRouterReplace(pageRouter, DASHBOARD);
}

type LinkResult = 'steamLinked' | 'steamError' | 'discordLinked' | 'discordError';

// The account page sends a Discord link back to where it started, and session creation restores
// its draft from the same parameters: on those pages the Discord results are theirs.
const ownsDiscordResult = (pathname: string) =>
  hrefToLauncherTab(pathname) === 'account' || hrefToLauncherClientRoute(pathname)?.type === 'session-create';

/** The result of an account link made in a browser that the address carries, with what the setup says about it. */
export function linkResultInAddress(pathname: string, search: string): { result: LinkResult; message: NonNullable<SetupMessage> } | null {
  const params = new URLSearchParams(search);
  if (params.get('steamLinked') === '1') return { result: 'steamLinked', message: { text: translate('onboarding.wizard.steamConnected'), ok: true } };
  if (params.has('steamError')) {
    // The parameter reads decoded already.
    const detail = (params.get('steamError') ?? '').trim();
    let text = translate('onboarding.wizard.steamIncomplete');
    if (detail === 'steam_already_linked') text = translate('onboarding.wizard.steamAlreadyLinked');
    else if (detail !== '' && detail.length < STEAM_ERROR_MAX) text = detail;
    return { result: 'steamError', message: { text, ok: false } };
  }
  if (ownsDiscordResult(pathname)) return null;
  if (params.get('discordLinked') === '1') return { result: 'discordLinked', message: { text: translate('onboarding.wizard.discordConnected'), ok: true } };
  if (params.has('discordError')) return { result: 'discordError', message: { text: translate('onboarding.wizard.discordFailed'), ok: false } };
  return null;
}

/** Whether the service offers Discord invites; false on any error. */
export async function shouldShowDiscordInvitesOnboardingStep(): Promise<boolean> {
  try {
    return await fetchDiscordConfigured();
  } catch {
    return false;
  }
}

function StepFrame({ title, body, children, footer }: { title: string; body: string; children?: ReactNode; footer: ReactNode }) {
  return (
    <>
      <header className="onboarding__head">
        <h2 id="onboarding-title" className="onboarding__title">
          {title}
        </h2>
        <p className="onboarding__body">{body}</p>
      </header>
      {children && <div className="onboarding__content">{children}</div>}
      <footer className="onboarding__actions">{footer}</footer>
    </>
  );
}

/** A step's two ways on: passing it by (the quiet button) and going on from it; both wait while `busy`. */
function SkipOrContinue({ skip, onSkip, next, onNext, busy = false }: { skip: string; onSkip: () => void; next: string; onNext: () => void; busy?: boolean }) {
  return (
    <>
      <button type="button" className="button button--ghost" disabled={busy} onClick={onSkip}>
        {skip}
      </button>
      <button type="button" className="button" disabled={busy} onClick={onNext}>
        {next}
      </button>
    </>
  );
}

export function OnboardingWizard() {
  const { user, refreshUser } = useAuth();
  const qc = useQueryClient();
  const { shellReady } = useLauncherWarm();
  const userId = user?.id ?? null;
  const [step, setStep] = useState<OnboardingStep | null>(() => getOnboardingStep(userId));
  // Read once per mount, whether or not a step is active: the address is cleaned either way, and
  // the message waits for a step to show it in.
  const [link] = useState(() => linkResultInAddress(window.location.pathname, window.location.search));
  const [message, setMessage] = useState<SetupMessage>(link?.message ?? null);
  const shownUser = useRef(userId);

  useEffect(() => {
    if (!link) return;
    if (link.result === 'steamLinked') {
      void refreshUser().catch(() => {});
      void qc.invalidateQueries({ queryKey: qk.platforms.root });
      void qc.invalidateQueries({ queryKey: qk.games.root });
    } else if (link.result === 'discordLinked') {
      void qc.invalidateQueries({ queryKey: qk.discord.status });
    }
    replaceWithDashboard();
    // Once per mount.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // A new user has a step of their own, and no message of the last one; onboarding=1 on the
  // dashboard starts the setup.
  useEffect(() => {
    if (shownUser.current !== userId) setMessage(null);
    shownUser.current = userId;
    let next = getOnboardingStep(userId);
    if (userId && onDashboard() && new URLSearchParams(window.location.search).get('onboarding') === '1') {
      setOnboardingStep('schedule', userId);
      next = 'schedule';
      replaceWithDashboard();
    }
    setStep(next);
  }, [userId]);

  // Shown once the launcher behind it is revealed.
  if (!user || !shellReady || !isOnboardingActive(step)) return null;
  // Keyed by user so a new user starts with a fresh choice.
  return (
    <WizardDialog
      key={user.id}
      userId={user.id}
      timeZone={user.activityTimezone}
      step={step as OnboardingStep}
      onStep={setStep}
      message={message}
      setMessage={setMessage}
    />
  );
}

interface WizardDialogProps {
  userId: string;
  timeZone: string | null;
  step: OnboardingStep;
  onStep: (step: OnboardingStep) => void;
  /** The one message line, shown under the step. */
  message: SetupMessage;
  setMessage: (m: SetupMessage) => void;
}

function WizardDialog({ userId, timeZone, step, onStep, message, setMessage }: WizardDialogProps) {
  const { t } = useTranslation();
  const { refreshUser } = useAuth();
  const qc = useQueryClient();
  const zone = useDisplayTimeZone(timeZone);

  // Modal, and only its own buttons end it: no Escape.
  const dialog = useRef<HTMLDivElement>(null);
  useModalDialog(dialog, true);
  const [slots, setSlots] = useState<PlaySlot[]>([]);
  const [saving, setSaving] = useState(false);
  const [continuing, setContinuing] = useState(false);
  const [steamMessage, setSteamMessage] = useState<PanelMessage>(null);
  const [epicMessage, setEpicMessage] = useState<PanelMessage>(null);
  const autoContinued = useRef(false);

  const go = (next: OnboardingStep) => {
    setOnboardingStep(next, userId);
    setMessage(null);
    onStep(next);
  };

  const finish = () => {
    completeOnboarding(userId);
    setMessage(null);
    onStep('done');
  };

  const exitToDashboard = () => {
    finish();
    replaceWithDashboard();
  };

  const continueFromGames = async () => {
    setContinuing(true);
    try {
      go((await shouldShowDiscordInvitesOnboardingStep()) ? 'discord' : 'friends');
    } finally {
      setContinuing(false);
    }
  };

  const statuses = usePlatformStatuses({ enabled: step === 'games' });
  useEffect(() => {
    if (step !== 'games' || autoContinued.current || !anyStoreLinked(statuses.data)) return;
    autoContinued.current = true;
    void continueFromGames();
    // continueFromGames only reads stable state.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [step, statuses.data]);

  const saveSchedule = async () => {
    setSaving(true);
    setMessage(null);
    try {
      await api.put('/users/me/onboarding-play-slots', { slots });
      void qc.invalidateQueries({ queryKey: qk.telemetry.root });
      await refreshUser().catch(() => {});
      go('games');
    } catch (error) {
      setMessage({ text: formatCommonApiError(error, t('onboarding.wizard.scheduleSaveFailed')), ok: false });
    } finally {
      setSaving(false);
    }
  };

  let content: ReactNode;
  if (step === 'schedule') {
    content = (
      <StepFrame
        title={t('onboarding.schedule.title')}
        body={t('onboarding.schedule.body')}
        footer={
          <SkipOrContinue
            skip={t('onboarding.schedule.skip')}
            onSkip={() => go('games')}
            next={saving ? t('common.savingEllipsis') : t('onboarding.schedule.continue')}
            onNext={() => void saveSchedule()}
            busy={saving}
          />
        }
      >
        <PlaySlotPicker timeZone={zone} slots={slots} onChange={setSlots} disabled={saving} />
      </StepFrame>
    );
  } else if (step === 'games') {
    content = (
      <StepFrame
        title={t('onboarding.games.title')}
        body={t('onboarding.games.body')}
        footer={
          <SkipOrContinue
            skip={t('onboarding.games.addGamesLater')}
            onSkip={() => void continueFromGames()}
            next={t('onboarding.games.continue')}
            onNext={() => void continueFromGames()}
            busy={continuing}
          />
        }
      >
        <div className="onboarding__stores">
          <PlatformStoreConnectPanel platform="steam" compact steamProviderId="steam-onboarding" message={steamMessage} onMessage={setSteamMessage} />
          <PlatformStoreConnectPanel platform="epic" compact message={epicMessage} onMessage={setEpicMessage} />
        </div>
      </StepFrame>
    );
  } else if (step === 'discord') {
    content = (
      <StepFrame
        title={t('onboarding.discord.title')}
        body={t('onboarding.discord.body')}
        footer={
          <SkipOrContinue skip={t('common.skipForNow')} onSkip={() => go('friends')} next={t('common.continue')} onNext={() => go('friends')} />
        }
      >
        <DiscordOnboardingSetupPanel returnPath={DASHBOARD} onMessage={setMessage} />
      </StepFrame>
    );
  } else {
    content = (
      <StepFrame
        title={t('onboarding.inviteFriends.title')}
        body={t('onboarding.inviteFriends.body')}
        footer={
          <button type="button" className="button" onClick={finish}>
            {t('onboarding.inviteFriends.finish')}
          </button>
        }
      >
        <EmailInviteForm
          heading={t('onboarding.inviteFriends.emailSection')}
          sendLabel={t('onboarding.inviteFriends.sendInvitation')}
          buttonClassName="button"
          onMessage={setMessage}
        />
        <DiscordOnboardingSetupPanel returnPath={DASHBOARD} onMessage={setMessage} />
        <p className="onboarding__note">
          {t('onboarding.inviteFriends.discordNote')}{' '}
          <ShellSafeLink href="/friends/" className="onboarding__link">
            {t('onboarding.inviteFriends.openFriends')}
          </ShellSafeLink>
        </p>
      </StepFrame>
    );
  }

  return (
    <div className="onboarding-overlay">
      <div ref={dialog} className="onboarding" role="dialog" aria-modal="true" aria-labelledby="onboarding-title" data-step={step}>
        <div className="onboarding__top">
          <button type="button" className="link-button onboarding__exit" onClick={exitToDashboard}>
            {t('onboarding.wizard.exitToDashboard')}
          </button>
        </div>
        {content}
        <SetupMessageLine message={message} />
      </div>
    </div>
  );
}
