// The page's form pieces: the class names of a control with its label, and a select over numbers.
import type { FieldClasses } from '../components/Field';
import './sessionCreate.css';

/** A field of the page: its label above the control. */
export const SESSION_FIELD: FieldClasses = { field: 'sc-field', label: 'sc-label' };

/** A select over numbers, each shown by `text`; `blank` is the first choice while there is no value. */
export function NumberSelect({
  value,
  values,
  text,
  onChange,
  blank,
  label,
}: {
  value: number | '';
  values: readonly number[];
  text: (n: number) => string;
  onChange: (n: number) => void;
  blank?: string;
  /** The accessible name, where no label element names the select. */
  label?: string;
}) {
  return (
    <select aria-label={label} value={value} onChange={(e) => onChange(Number(e.target.value))}>
      {blank !== undefined && <option value="">{blank}</option>}
      {values.map((n) => (
        <option key={n} value={n}>
          {text(n)}
        </option>
      ))}
    </select>
  );
}
