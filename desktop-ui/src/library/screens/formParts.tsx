// The pieces of the library's forms: a labelled text field, and the line under a field or an
// action that tells why the last change failed.
import type { ReactNode } from 'react';

export function TextField({
  label,
  value,
  placeholder,
  onChange,
  children,
}: {
  label: ReactNode;
  value: string;
  placeholder: string;
  onChange: (value: string) => void;
  /** Shown under the input, inside the label. */
  children?: ReactNode;
}) {
  return (
    <label className="field">
      <span>{label}</span>
      <input className="input" value={value} placeholder={placeholder} onChange={(e) => onChange(e.target.value)} />
      {children}
    </label>
  );
}

export function FieldError({ text }: { text: string | null }) {
  if (!text) return null;
  return (
    <p className="field-error" role="alert">
      {text}
    </p>
  );
}
