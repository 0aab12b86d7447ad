// The form pieces of the friends and sessions screens.
import type { FormEvent, ReactNode } from 'react';

/** A control with its label above it, or beside it when `inline`; the label names the control. */
export function Field({ label, inline = false, children }: { label: ReactNode; inline?: boolean; children: ReactNode }) {
  return (
    <label className={`field${inline ? ' field--inline' : ''}`}>
      <span className="field__label">{label}</span>
      {children}
    </label>
  );
}

/** A form's submit handler that stays on the page and runs `action`. */
export const submitWith = (action: () => Promise<unknown>) => (e: FormEvent) => {
  e.preventDefault();
  void action();
};
