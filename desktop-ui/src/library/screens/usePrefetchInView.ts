// Marks a card as near the viewport, so that its artwork and install checks are asked for only
// when it may be seen. Once near, a card stays marked for the page's life (by its key, when given),
// so scrolling back and forth or switching views asks nothing twice.
import { useCallback, useEffect, useRef, useState } from 'react';

import { isShellWebview } from '../../shell/bridge';

const seenNear = new Set<string>();

export function usePrefetchInView({ rootMargin = '280px', key }: { rootMargin?: string; key?: string } = {}): {
  ref: (el: Element | null) => void;
  shouldPrefetch: boolean;
} {
  // Outside the shell nothing is asked of the shell, so there is nothing to hold back.
  const immediate = !isShellWebview() || typeof IntersectionObserver === 'undefined';
  const [near, setNear] = useState(() => immediate || (key !== undefined && seenNear.has(key)));
  const observer = useRef<IntersectionObserver | null>(null);

  const ref = useCallback(
    (el: Element | null) => {
      observer.current?.disconnect();
      observer.current = null;
      if (!el || near) return;
      const io = new IntersectionObserver(
        (items) => {
          if (!items.some((i) => i.isIntersecting)) return;
          if (key !== undefined) seenNear.add(key);
          setNear(true);
          io.disconnect();
        },
        { rootMargin, threshold: 0 },
      );
      io.observe(el);
      observer.current = io;
    },
    [near, rootMargin, key],
  );

  useEffect(() => () => observer.current?.disconnect(), []);
  return { ref, shouldPrefetch: near };
}

export function resetPrefetchInViewForTest(): void {
  seenNear.clear();
}
