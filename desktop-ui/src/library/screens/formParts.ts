// The class names of the library's labelled text fields.
import type { FieldClasses } from '../../components/Field';

/** A text field of the library: its label holds the input, a hint is a note under the input. */
export const LIBRARY_FIELD: FieldClasses = { field: 'field', input: 'input', hint: 'note' };
