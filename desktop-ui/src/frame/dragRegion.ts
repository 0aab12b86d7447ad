// The window drag region: a left press on an element marked data-drag-region (and not "false"
// on the way up) moves the window; a double click toggles maximise.
import { shellInvoke } from '../shell/bridge';

export const DRAG_ATTR = 'data-drag-region';

export function dragRegionOf(target: EventTarget | null): boolean {
  let el = target instanceof Element ? target : null;
  while (el) {
    const v = el.getAttribute(DRAG_ATTR);
    if (v !== null) return v !== 'false';
    el = el.parentElement;
  }
  return false;
}

let installed = false;

export function installDragRegions(): void {
  if (installed) return;
  installed = true;
  document.addEventListener('mousedown', (e) => {
    if (e.button !== 0 || !dragRegionOf(e.target)) return;
    if (e.detail === 2) shellInvoke('plugin:window|toggle_maximize').catch(() => undefined);
    else shellInvoke('plugin:window|start_dragging').catch(() => undefined);
  });
}
