// What the sections of the account page are made of: the card each sits in, a labelled text field
// and the row with a section's main button.
import { useState, type InputHTMLAttributes, type ReactNode } from 'react';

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

type InputProps = Omit<InputHTMLAttributes<HTMLInputElement>, 'id' | 'className' | 'value' | 'onChange'>;

/** A text input with its label above and its hint below (the input is described by the hint). */
export function TextField({
  id,
  label,
  hint,
  value,
  onValue,
  ...input
}: { id: string; label?: string; hint?: string; value: string; onValue(value: string): void } & InputProps) {
  return (
    <div className="account-field">
      {label && (
        <label htmlFor={id} className="account-field__label">
          {label}
        </label>
      )}
      <input
        id={id}
        aria-describedby={hint ? `${id}-hint` : undefined}
        className="account-input"
        value={value}
        onChange={(e) => onValue(e.target.value)}
        {...input}
      />
      {hint && (
        <span id={`${id}-hint`} className="account-field__hint">
          {hint}
        </span>
      )}
    </div>
  );
}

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
        id={id}
        label={label}
        type="password"
        autoComplete="current-password"
        aria-label={label ? undefined : placeholder}
        placeholder={placeholder}
        value={password}
        onValue={setPassword}
      />
      <SectionButton
        {...button}
        disabled={button.disabled || password.length < PASSWORD_MIN}
        onClick={() => confirm(password, () => setPassword(''))}
      />
    </>
  );
}
