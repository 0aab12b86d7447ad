import { useEffect, useLayoutEffect, useRef, type RefObject } from 'react';

/**
 * The tab views share one scrolling area: each tab gets back the scroll position it was left at,
 * and a client route (session creation) starts at the top.
 */
export function useViewScrollMemory(scroller: RefObject<HTMLElement | null>, view: string | null): void {
  const positions = useRef(new Map<string, number>());
  const shown = useRef(view);
  useEffect(() => {
    const el = scroller.current;
    if (!el) return;
    const remember = () => {
      if (shown.current) positions.current.set(shown.current, el.scrollTop);
    };
    el.addEventListener('scroll', remember, { passive: true });
    return () => el.removeEventListener('scroll', remember);
  }, [scroller]);
  useLayoutEffect(() => {
    const el = scroller.current;
    if (!el || shown.current === view) return;
    shown.current = view;
    // Without the area's smooth scrolling: the view must open where it was, not glide there.
    const behavior = el.style.scrollBehavior;
    el.style.scrollBehavior = 'auto';
    el.scrollTop = (view && positions.current.get(view)) || 0;
    el.style.scrollBehavior = behavior;
  }, [scroller, view]);
}
