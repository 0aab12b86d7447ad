// The button that opens and closes a popup beside it: it tells assistive technology what it opens
// and whether that is open. Its other props (class, label, ref) pass through.
import type { ButtonHTMLAttributes, Dispatch, Ref, SetStateAction } from 'react';

export type PopupToggleProps = Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'type' | 'onClick'> & {
  popup: 'dialog' | 'menu';
  open: boolean;
  setOpen: Dispatch<SetStateAction<boolean>>;
  ref?: Ref<HTMLButtonElement>;
};

export function PopupToggle({ popup, open, setOpen, ...button }: PopupToggleProps) {
  return <button type="button" aria-haspopup={popup} aria-expanded={open} onClick={() => setOpen((o) => !o)} {...button} />;
}
