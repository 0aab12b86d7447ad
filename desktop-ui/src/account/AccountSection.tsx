// What the sections of the account page are made of: the card each sits in, the class names of its
// labelled text fields and the row with a section's main button.
import { useState, type ReactNode } from 'react';

import { TextField, type FieldClasses } from '../components/Field';
import { PASSWORD_MIN } from './accountRules';
import './AccountSection.css';

export function Section({ id, title, intro, children }: { id: string; title: string; intro?: string; children?: ReactNode }) {
  return (
    <section className="account-section" aria-labelledby={`account-${id}-title`} data-section={id}>
      <h3 id={`account-${id}-title`} className="account-section__title">
        {title}
      </h3>
      {intro && <p className="account-section__intro">{intro}</p>}
      {children}
    </section>
  );
}

/** A text field of the account page: its label above the input, its hint below it. */
export const ACCOUNT_FIELD: FieldClasses = {
  field: 'account-field',
  label: 'account-field__label',
  input: 'account-input',
  hint: 'account-field__hint',
};

interface SectionButtonProps {
  label: string;
  pendingLabel: string;
  pending: boolean;
  disabled?: boolean;
  destructive?: boolean;
  onClick(): Promise<void>;
  /** Shown after the button, in the same row. */
  children?: ReactNode;
}

/** The section's main button, reading `pendingLabel` and disabled while its action runs. */
export function SectionButton({ label, pendingLabel, pending, disabled = false, destructive = false, onClick, children }: SectionButtonProps) {
  return (
    <div className="account-actions">
      <button
        type="button"
        className={destructive ? 'button button--destructive' : 'button'}
        disabled={pending || disabled}
        onClick={() => void onClick()}
      >
        {pending ? pendingLabel : label}
      </button>
      {children}
    </div>
  );
}

/**
 * The current password that confirms a change, and the button that makes it: enabled from
 * PASSWORD_MIN characters on. Without a label the placeholder names the field. The change gets
 * the password and a way to empty the field once it went through.
 */
export function ConfirmWithPassword({
  id,
  label,
  placeholder,
  button,
  confirm,
}: {
  id: string;
  label?: string;
  placeholder?: string;
  button: Omit<SectionButtonProps, 'onClick'>;
  confirm(password: string, clear: () => void): Promise<void>;
}) {
  const [password, setPassword] = useState('');
  return (
    <>
      <TextField
        classes={ACCOUNT_FIELD}
        id={id}
        label={label}
        type="password"
        autoComplete="current-password"
        aria-label={label ? undefined : placeholder}
        placeholder={placeholder}
        value={password}
        onChange={setPassword}
      />
      <SectionButton
        {...button}
        disabled={button.disabled || password.length < PASSWORD_MIN}
        onClick={() => confirm(password, () => setPassword(''))}
      />
    </>
  );
}
