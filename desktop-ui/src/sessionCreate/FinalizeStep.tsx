// The last step: the chosen game, name, notes and recurrence, the Discord and error texts,
// and the create button.
import { useState, type Dispatch, type SetStateAction } from 'react';

import { Field } from '../components/Field';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/session.create';
import { DiscordConnectBox } from './DiscordInvite';
import { clampOccurrences, type CreateMode, type Recurrence, type SessionForm } from './form';
import { SESSION_FIELD } from './fields';
import { ErrorText, StepCard } from './StepCard';
import type { CreateActions } from './useCreateActions';
import type { GroupGames } from './useGroupGames';
import './FinalizeStep.css';

/** The occurrence count as typed; clamped only once committed, so "10" can pass through "1". */
export function useOccurrencesField(form: SessionForm, setForm: Dispatch<SetStateAction<SessionForm>>) {
  const [typed, setTyped] = useState<string | null>(null);
  const commit = (f: SessionForm): SessionForm =>
    typed === null ? f : { ...f, occurrences: clampOccurrences(typed, f.occurrences) };
  return {
    value: typed ?? form.occurrences,
    onChange: setTyped,
    onBlur: () => {
      setForm(commit);
      setTyped(null);
    },
    /** The form with the typed count committed; the box shows the form's count again. */
    take: (f: SessionForm) => {
      setTyped(null);
      return commit(f);
    },
  };
}

export type OccurrencesField = ReturnType<typeof useOccurrencesField>;

export interface FinalizeStepProps {
  mode: CreateMode;
  form: SessionForm;
  onChange: (patch: Partial<SessionForm>) => void;
  occurrences: OccurrencesField;
  group: Pick<GroupGames, 'chosenTitle' | 'gameReady'>;
  actions: CreateActions;
  /** Discord must be linked before a channel post; the box to do it from here. */
  showConnect: boolean;
}

export function FinalizeStep(p: FinalizeStepProps) {
  const { t } = useTranslation();
  const classic = p.mode === 'classic';
  const { form, actions } = p;
  const { chosenTitle, gameReady } = p.group;

  let submitLabel: string;
  if (actions.creating) submitLabel = t('session.create.finalize.creating');
  else if (classic) submitLabel = chosenTitle ? t('session.create.finalize.createForGame', { game: chosenTitle }) : t('session.create.finalize.createSession');
  else submitLabel = gameReady ? t('session.create.finalize.createShortlistForGame', { game: chosenTitle }) : t('session.create.finalize.createShortlist');

  return (
    <StepCard id="sc-step-final" title={t('session.create.steps.finalizeTitle')}>
      <p className="sc-chosen">
        {gameReady ? `${t('session.create.gameBanner')}${chosenTitle}` : t('session.create.pickedOutsideShared')}
      </p>
      <div className="sc-fields">
        <Field classes={SESSION_FIELD} label={t('session.create.fields.nameOptional')}>
          <input
            value={form.title}
            maxLength={200}
            placeholder={
              chosenTitle
                ? t('session.create.finalize.titlePlaceholderWithGame', { game: chosenTitle })
                : t('session.create.finalize.titlePlaceholderEmpty')
            }
            onChange={(e) => p.onChange({ title: e.target.value })}
          />
        </Field>
        {classic && (
          <Field classes={SESSION_FIELD} label={t('session.create.fields.notesOptional')}>
            <textarea
              value={form.hostNotes}
              rows={3}
              placeholder={t('session.create.finalize.notesPlaceholder')}
              onChange={(e) => p.onChange({ hostNotes: e.target.value })}
            />
          </Field>
        )}
        <div className="sc-fields-row">
          <Field classes={SESSION_FIELD} label={t('session.create.recurrence.label')}>
            <select value={form.recurrence} onChange={(e) => p.onChange({ recurrence: e.target.value as Recurrence })}>
              <option value="NONE">{t('session.create.recurrence.none')}</option>
              <option value="DAILY">{t('session.create.recurrence.daily')}</option>
              <option value="WEEKLY">{t('session.create.recurrence.weekly')}</option>
              <option value="MONTHLY">{t('session.create.recurrence.monthly')}</option>
            </select>
          </Field>
          {form.recurrence !== 'NONE' && (
            <Field classes={SESSION_FIELD} label={t('session.create.recurrence.occurrences')}>
              <input
                type="number"
                min={2}
                max={52}
                step={1}
                value={p.occurrences.value}
                onChange={(e) => p.occurrences.onChange(e.target.value)}
                onBlur={p.occurrences.onBlur}
              />
            </Field>
          )}
        </div>
      </div>
      {actions.discordMessage && <p className="sc-success">{actions.discordMessage}</p>}
      {p.showConnect && <DiscordConnectBox connecting={actions.connecting} error={actions.connectError} onConnect={() => void actions.connect()} />}
      {!p.showConnect && <ErrorText text={actions.connectError} />}
      <ErrorText text={actions.error} />
      {actions.connecting && <p className="sc-hint">{t('session.create.discord.waitForConnect')}</p>}
      <button type="button" className="sc-button sc-button-primary sc-submit" disabled={actions.creating || actions.connecting} onClick={() => void actions.submit()}>
        {submitLabel}
      </button>
    </StepCard>
  );
}
