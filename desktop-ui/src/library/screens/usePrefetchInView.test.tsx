import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';

import { installFakeShell, removeFakeShell } from '../../testing/fakeShell';
import { resetPrefetchInViewForTest, usePrefetchInView } from './usePrefetchInView';

let observed: { cb: IntersectionObserverCallback; el: Element; margin?: string }[] = [];
beforeEach(() => {
  observed = [];
  vi.stubGlobal(
    'IntersectionObserver',
    class {
      constructor(
        private cb: IntersectionObserverCallback,
        private init?: IntersectionObserverInit,
      ) {}
      observe(el: Element) {
        observed.push({ cb: this.cb, el, margin: this.init?.rootMargin });
      }
      disconnect() {}
      unobserve() {}
    },
  );
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  removeFakeShell();
  resetPrefetchInViewForTest();
});

const seen: boolean[] = [];
function Probe({ id }: { id: string }) {
  const { ref, shouldPrefetch } = usePrefetchInView({ key: id });
  seen.push(shouldPrefetch);
  return <div ref={ref} />;
}

it('in the shell a card waits until it is within 280 px, and stays marked after a remount', () => {
  installFakeShell(() => null);
  const first = render(<Probe id="a" />);
  expect(seen.at(-1)).toBe(false);
  expect(observed[0].margin).toBe('280px');
  act(() => observed[0].cb([{ isIntersecting: true } as IntersectionObserverEntry], {} as IntersectionObserver));
  expect(seen.at(-1)).toBe(true);
  first.unmount();
  render(<Probe id="a" />);
  expect(seen.at(-1)).toBe(true);
  render(<Probe id="b" />);
  expect(seen.at(-1)).toBe(false);
});

it('outside the shell there is nothing to hold back', () => {
  render(<Probe id="c" />);
  expect(seen.at(-1)).toBe(true);
  expect(observed).toEqual([]);
});
