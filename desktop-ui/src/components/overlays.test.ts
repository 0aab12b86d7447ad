import { afterEach, describe, expect, it } from 'vitest';

import { openOverlay } from './overlays';

let close = () => {};

afterEach(() => {
  close();
  document.body.replaceChildren();
});

/** A modal of three buttons (first, middle, last) on the page, with one button outside it. */
function openModal(): HTMLElement {
  document.body.innerHTML = '<button id="outside">outside</button><div id="dialog" tabindex="-1"></div>';
  const root = document.getElementById('dialog') as HTMLElement;
  for (const id of ['first', 'middle', 'last']) {
    const b = document.createElement('button');
    b.id = id;
    root.append(b);
  }
  close = openOverlay({ root, modal: true });
  return root;
}

const press = (init: KeyboardEventInit) => {
  const e = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
  (document.activeElement ?? document.body).dispatchEvent(e);
  return e;
};

describe('Tab inside a modal', () => {
  // WebKitGTK names Shift+Tab "Unidentified" (GTK's ISO_Left_Tab); only its code says Tab.
  it.each([
    { name: 'Tab on the last control', from: 'last', key: { key: 'Tab', code: 'Tab' }, to: 'first' },
    { name: 'Shift+Tab on the first control', from: 'first', key: { key: 'Tab', code: 'Tab', shiftKey: true }, to: 'last' },
    { name: 'Shift+Tab as WebKitGTK reports it', from: 'first', key: { key: 'Unidentified', code: 'Tab', shiftKey: true }, to: 'last' },
    { name: 'Shift+Tab on the dialog itself', from: 'dialog', key: { key: 'Unidentified', code: 'Tab', shiftKey: true }, to: 'last' },
  ])('$name wraps round', ({ from, key, to }) => {
    openModal();
    document.getElementById(from)?.focus();
    const e = press(key);
    expect(e.defaultPrevented).toBe(true);
    expect(document.activeElement?.id).toBe(to);
  });

  it('leaves a Tab between two controls to the browser', () => {
    openModal();
    document.getElementById('middle')?.focus();
    expect(press({ key: 'Unidentified', code: 'Tab', shiftKey: true }).defaultPrevented).toBe(false);
    expect(press({ key: 'Tab', code: 'Tab' }).defaultPrevented).toBe(false);
  });
});
