// The form pieces of the friends and sessions screens.
import type { FormEvent } from 'react';

import type { FieldClasses } from '../components/Field';

/** A field of these screens: its label above the control. */
export const SOCIAL_FIELD: FieldClasses = { field: 'field', label: 'field__label' };
/** A field whose label stands beside its control. */
export const SOCIAL_INLINE_FIELD: FieldClasses = { field: 'field field--inline', label: 'field__label' };

/** A form's submit handler that stays on the page and runs `action`. */
export const submitWith = (action: () => Promise<unknown>) => (e: FormEvent) => {
  e.preventDefault();
  void action();
};
