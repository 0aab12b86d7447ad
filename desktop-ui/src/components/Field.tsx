// The labelled controls of every form: a control with its label, a text input with its hint or
// error under it, and the line that says what failed. Each screen's style sheet styles them through
// the class names it hands in.
import { useState, type InputHTMLAttributes, type ReactNode } from 'react';

import '../i18n/texts/auth';
import { translate as t } from '../i18n/translate';

/** The class names of a field's parts; a part without one has no class attribute. */
export interface FieldClasses {
  /** The whole field. */
  field?: string;
  label?: string;
  input?: string;
  /** Around the input and its password toggle; without it there is no such element. */
  row?: string;
  toggle?: string;
  hint?: string;
  error?: string;
}

/**
 * A control with its label. Without `htmlFor` the label holds the control, and so names it; with
 * it the label names the control of that id and stands above it in a block of its own, which then
 * has no label at all when there is no label text.
 */
export function Field({
  label,
  htmlFor,
  classes = {},
  children,
}: {
  label?: ReactNode;
  htmlFor?: string;
  classes?: FieldClasses;
  children: ReactNode;
}) {
  if (htmlFor === undefined) {
    return (
      <label className={classes.field}>
        <span className={classes.label}>{label}</span>
        {children}
      </label>
    );
  }
  return (
    <div className={classes.field}>
      {label && (
        <label htmlFor={htmlFor} className={classes.label}>
          {label}
        </label>
      )}
      {children}
    </div>
  );
}

type InputProps = Omit<InputHTMLAttributes<HTMLInputElement>, 'id' | 'className' | 'value' | 'onChange' | 'children'>;

/**
 * A text input in a Field (named by its id when it has one), with a hint under it that describes
 * it, an error under it that marks it invalid, and with `toggle` a button that shows or hides the
 * password typed.
 */
export function TextField({
  id,
  label,
  value,
  onChange,
  hint,
  error,
  toggle = false,
  classes = {},
  type,
  ...input
}: {
  id?: string;
  label?: ReactNode;
  value: string;
  onChange(value: string): void;
  hint?: string;
  error?: string | null;
  toggle?: boolean;
  classes?: FieldClasses;
} & InputProps) {
  const [shown, setShown] = useState(false);
  const hintId = id && hint ? `${id}-hint` : undefined;
  const control = (
    <>
      <input
        id={id}
        type={toggle ? (shown ? 'text' : 'password') : type}
        aria-describedby={hintId}
        aria-invalid={error ? true : undefined}
        className={classes.input}
        value={value}
        onChange={(e) => onChange(e.target.value)}
        {...input}
      />
      {toggle && (
        <button type="button" className={classes.toggle} onClick={() => setShown((s) => !s)} aria-controls={id}>
          {shown ? t('auth.login.hidePassword') : t('auth.login.showPassword')}
        </button>
      )}
    </>
  );
  return (
    <Field label={label} htmlFor={id} classes={classes}>
      {classes.row ? <div className={classes.row}>{control}</div> : control}
      {hint && (
        <span id={hintId} className={classes.hint}>
          {hint}
        </span>
      )}
      <ErrorLine text={error} className={classes.error} />
    </Field>
  );
}

/** What failed, announced as an alert; nothing while nothing has. */
export function ErrorLine({ text, className }: { text: string | null | undefined; className?: string }) {
  if (!text) return null;
  return (
    <p className={className} role="alert">
      {text}
    </p>
  );
}
