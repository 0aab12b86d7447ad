// The pieces of the library's forms: the class names of its labelled text fields, and the line
// under a field or an action that tells why the last change failed.
import type { FieldClasses } from '../../components/Field';

/** A text field of the library: its label holds the input, a hint is a note under the input. */
export const LIBRARY_FIELD: FieldClasses = { field: 'field', input: 'input', hint: 'note' };

export function FieldError({ text }: { text: string | null }) {
  if (!text) return null;
  return (
    <p className="field-error" role="alert">
      {text}
    </p>
  );
}
