// The dialogs, menus and popovers open on the page, the latest on top, and the one set of window
// listeners that serves them all: Escape goes to the topmost only; Tab and the focus stay inside
// the topmost modal; a menu or popover closes on a press or a focus outside it, and when a modal
// opens over it.
//
//   const close = openOverlay({ root: dialogElement, modal: true, onEscape: () => setOpen(false) });
//   // ... later, when it is gone:
//   close();
//
// Components use the hooks of useOverlay.ts rather than this module.

export interface Overlay {
  /** The overlay's element; for a menu or popover, the element that holds its button too. */
  root: HTMLElement;
  /** A modal keeps Tab and the focus inside itself and closes the menus and popovers under it. */
  modal: boolean;
  /** Escape while this is the topmost overlay; without it Escape does nothing here. */
  onEscape?: () => void;
  /** Set on a menu or popover: closes it after a press or a focus outside it, or under a modal. */
  dismiss?: () => void;
  /** Any other key pressed inside the topmost overlay (a menu's arrow keys). */
  onKey?: (e: KeyboardEvent) => void;
}

const stack: Overlay[] = [];
// Whether the latest press since an overlay opened was a key rather than a pointer: a focus given
// back after a close from the keyboard should show its ring, which WebKit leaves off a focus moved
// by script after a click.
let byKey = false;

const TABBABLE = [
  'a[href]',
  'button:not([disabled])',
  'input:not([disabled]):not([type="hidden"])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  '[tabindex]',
  '[contenteditable="true"]',
].join(', ');

// Layout-free test pages (jsdom) know no visibility: everything counts as shown there.
function shown(el: HTMLElement): boolean {
  return typeof el.checkVisibility === 'function' ? el.checkVisibility() : true;
}

/** The elements inside `root` that Tab reaches, in document order. */
export function tabbableIn(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(TABBABLE)].filter((el) => el.tabIndex >= 0 && !el.closest('[inert]') && shown(el));
}

/** Open overlays that are on screen, bottom first: one in a hidden tab panel does not count. */
function live(): Overlay[] {
  return stack.filter((o) => o.root.isConnected && shown(o.root));
}

function topModal(list: Overlay[]): Overlay | undefined {
  for (let i = list.length - 1; i >= 0; i--) if (list[i].modal) return list[i];
  return undefined;
}

function inside(o: Overlay, target: EventTarget | null): boolean {
  return target instanceof Node && o.root.contains(target);
}

// WebKitGTK names Shift+Tab "Unidentified" (GTK's ISO_Left_Tab key); its code is Tab all the same.
const isTab = (e: KeyboardEvent) => e.key === 'Tab' || e.code === 'Tab';

function trapTab(e: KeyboardEvent, root: HTMLElement): void {
  const list = tabbableIn(root);
  const active = document.activeElement;
  if (list.length === 0) {
    e.preventDefault();
    root.focus();
    return;
  }
  const first = list[0];
  const last = list[list.length - 1];
  const within = active instanceof Node && root.contains(active);
  if (e.shiftKey && (!within || active === first || active === root)) {
    e.preventDefault();
    last.focus();
  } else if (!e.shiftKey && (!within || active === last)) {
    e.preventDefault();
    first.focus();
  }
}

function onKeyDown(e: KeyboardEvent): void {
  if (e.isComposing) return;
  byKey = true;
  const list = live();
  const top = list[list.length - 1];
  if (!top) return;
  if (e.key === 'Escape') {
    if (!top.onEscape) return;
    e.preventDefault();
    e.stopPropagation();
    top.onEscape();
    return;
  }
  if (isTab(e)) {
    const modal = topModal(list);
    if (modal) trapTab(e, modal.root);
    return;
  }
  if (top.onKey && inside(top, e.target)) top.onKey(e);
}

function dismissOutside(target: EventTarget | null): void {
  for (const o of live()) if (o.dismiss && !inside(o, target)) o.dismiss();
}

function onFocusIn(e: FocusEvent): void {
  dismissOutside(e.target);
  const list = live();
  const modal = topModal(list);
  if (!modal || inside(modal, e.target)) return;
  // Inside an overlay opened over the modal (a question asked from the dialog) is fine too.
  if (list.slice(list.indexOf(modal) + 1).some((o) => inside(o, e.target))) return;
  modal.root.focus();
}

function onPointerDown(e: PointerEvent): void {
  byKey = false;
  dismissOutside(e.target);
}

function listen(on: boolean): void {
  if (on) {
    window.addEventListener('keydown', onKeyDown, true);
    document.addEventListener('focusin', onFocusIn, true);
    document.addEventListener('pointerdown', onPointerDown, true);
  } else {
    window.removeEventListener('keydown', onKeyDown, true);
    document.removeEventListener('focusin', onFocusIn, true);
    document.removeEventListener('pointerdown', onPointerDown, true);
  }
}

/** Whether the latest key or pointer press since the topmost overlay opened was a key. */
export function lastPressWasKey(): boolean {
  return byKey;
}

/** Puts an overlay on top; the answer takes it off again (once). */
export function openOverlay(overlay: Overlay): () => void {
  byKey = false;
  if (overlay.modal) for (const o of [...stack]) o.dismiss?.();
  if (stack.length === 0) listen(true);
  stack.push(overlay);
  return () => {
    const at = stack.indexOf(overlay);
    if (at < 0) return;
    stack.splice(at, 1);
    if (stack.length === 0) listen(false);
  };
}
