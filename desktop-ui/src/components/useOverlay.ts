// The hooks that put a dialog, a menu or a popover on the page's overlay stack (overlays.ts) while
// it is open, take the focus into it and give the focus back to what had it before.
//
//   useModalDialog(dialogRef, open, { onEscape: close });       // add game, game detail, sheets
//   usePopover(anchorRef, menuOpen, closeMenu, { focus: 'menu' }); // a "..." menu: arrow keys
//   usePopover(anchorRef, open, close, { focus: 'first' });      // a panel of fields
import { useEffect, useRef, type RefObject } from 'react';

import { lastPressWasKey, openOverlay, tabbableIn } from './overlays';

// Not yet in TypeScript's DOM types; browsers that do not know it ignore it.
const WITH_RING = { focusVisible: true } as FocusOptions;

/**
 * Gives the focus back to `to` when it is on nothing (its element went away) or still inside
 * `root`; a focus the user moved elsewhere (a press on another field) stays there. After a close
 * from the keyboard the focus shows its ring.
 */
function returnFocus(root: HTMLElement, to: Element | null): void {
  const active = document.activeElement;
  const lost = !active || active === document.body || !active.isConnected;
  if (!lost && !root.contains(active)) return;
  if (to instanceof HTMLElement && to.isConnected) to.focus(lastPressWasKey() ? WITH_RING : undefined);
}

/** The latest value, for listeners registered once per opening. */
function useLatest<T>(value: T): RefObject<T> {
  const ref = useRef(value);
  ref.current = value;
  return ref;
}

/**
 * While `open`, the element is a modal dialog: it takes the focus (its `[data-autofocus]` element,
 * else itself), keeps Tab inside and gives the focus back to the control that had it when it
 * opened. Escape calls `onEscape`; without one (a dialog that cannot be dismissed) it does nothing.
 */
export function useModalDialog(ref: RefObject<HTMLElement | null>, open: boolean, options: { onEscape?: () => void } = {}): void {
  const latest = useLatest(options);
  const dismissible = options.onEscape !== undefined;
  useEffect(() => {
    const root = ref.current;
    if (!open || !root) return;
    const opener = document.activeElement;
    if (!root.hasAttribute('tabindex')) root.tabIndex = -1;
    const close = openOverlay({ root, modal: true, onEscape: dismissible ? () => latest.current.onEscape?.() : undefined });
    // A sheet may still be sliding in: taking the focus must not scroll the page under it.
    (root.querySelector<HTMLElement>('[data-autofocus]') ?? root).focus({ preventScroll: true });
    return () => {
      close();
      returnFocus(root, opener);
    };
  }, [open, ref, latest, dismissible]);
}

export interface PopoverOptions {
  /**
   * Where the focus goes when it opens: "menu", the first item, and the arrow keys, Home and End
   * move between the items; "first", the first control of the panel; "none", it stays on the button.
   */
  focus: 'menu' | 'first' | 'none';
}

function moveInMenu(root: HTMLElement, e: KeyboardEvent): void {
  const items = [...root.querySelectorAll<HTMLElement>('[role="menuitem"]:not([disabled])')];
  if (items.length === 0) return;
  const at = items.indexOf(document.activeElement as HTMLElement);
  const last = items.length - 1;
  const next = { ArrowDown: at < 0 || at === last ? 0 : at + 1, ArrowUp: at <= 0 ? last : at - 1, Home: 0, End: last }[e.key];
  if (next === undefined) return;
  e.preventDefault();
  e.stopPropagation();
  items[next].focus();
}

/**
 * While `open`, the element (the popover and its button) is a menu or popover: a press or a focus
 * outside it, a modal opening over it and Escape call `close`; after Escape the focus goes back
 * to where it was when it opened (its button).
 */
export function usePopover(ref: RefObject<HTMLElement | null>, open: boolean, close: () => void, options: PopoverOptions): void {
  const latestClose = useLatest(close);
  const { focus } = options;
  useEffect(() => {
    const root = ref.current;
    if (!open || !root) return;
    const opener = document.activeElement;
    const done = () => latestClose.current();
    const remove = openOverlay({
      root,
      modal: false,
      onEscape: done,
      dismiss: done,
      onKey: focus === 'menu' ? (e) => moveInMenu(root, e) : undefined,
    });
    if (focus === 'menu') root.querySelector<HTMLElement>('[role="menuitem"]:not([disabled])')?.focus();
    else if (focus === 'first') tabbableIn(root).find((el) => el !== opener)?.focus();
    return () => {
      remove();
      returnFocus(root, opener);
    };
  }, [open, ref, latestClose, focus]);
}
