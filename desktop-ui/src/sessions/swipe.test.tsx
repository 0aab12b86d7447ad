// The row swipe of compact shells: the numbers, and a drag on a real row.
import { cleanup, fireEvent, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import type { Session } from './sessionsModel';
import { SessionTimelineItem, type SessionTimelineItemProps } from './SessionTimelineItem';
import { clampSwipe, swipeAxis, swipeOutcome } from './swipe';

describe('swipe numbers', () => {
  it.each([
    [-200, -80],
    [-80, -80],
    [35, 35],
    [81, 80],
  ])('clamps %i px to %i px', (dx, px) => expect(clampSwipe(dx)).toBe(px));

  it.each([
    [3, 4, 'undecided'],
    [20, 5, 'horizontal'],
    [-20, 19, 'horizontal'],
    [10, 30, 'vertical'],
  ] as const)('reads a move of %i, %i as %s', (dx, dy, axis) => expect(swipeAxis(dx, dy)).toBe(axis));

  it.each([
    [-60, true, 'open'],
    [-59, true, null],
    [60, true, 'join'],
    [80, false, null],
    [10, true, null],
  ] as const)('lets go at %i px (join possible: %s) with %s', (offset, join, outcome) =>
    expect(swipeOutcome(offset, join)).toBe(outcome),
  );
});

const NOW = Date.parse('2024-01-03T12:00:00Z');
const invited: Session = {
  id: '0f8fad5b-d9cb-469f-a165-70867728950e',
  creatorId: 'host',
  creator: { displayName: 'Hana' },
  title: null,
  scheduledAt: '2024-01-04T12:00:00Z',
  seriesId: null,
  joinPolicy: 'INVITE',
  gameId: 'g',
  game: { title: 'Valheim' },
  participants: [{ userId: 'me', status: 'INVITED', user: { displayName: 'Me' } }],
};

function setCompact(compact: boolean) {
  vi.stubGlobal('matchMedia', (query: string) => ({
    matches: compact,
    media: query,
    addEventListener: () => {},
    removeEventListener: () => {},
  }));
}

function renderRow(over: Partial<SessionTimelineItemProps> = {}) {
  const props: SessionTimelineItemProps = {
    session: invited,
    viewerId: 'me',
    zone: 'UTC',
    now: NOW,
    selected: false,
    pending: false,
    onOpen: vi.fn(),
    onEdit: vi.fn(),
    onJoinInvite: vi.fn(),
    onJoinOpen: vi.fn(),
    onCopyLink: vi.fn(),
    onLeave: vi.fn(),
    onRemove: vi.fn(),
    ...over,
  };
  const { container } = render(
    <ul>
      <SessionTimelineItem {...props} />
    </ul>,
  );
  return { row: container.querySelector('li')!, props };
}

function drag(row: Element, moves: Array<[number, number]>) {
  fireEvent.touchStart(row, { touches: [{ clientX: 100, clientY: 100 }] });
  for (const [x, y] of moves) fireEvent.touchMove(row, { touches: [{ clientX: 100 + x, clientY: 100 + y }] });
  const shown = (row as HTMLElement).style.transform;
  fireEvent.touchEnd(row, { touches: [] });
  return shown;
}

describe('row swipe', () => {
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
  });

  it('opens the drawer at -60 px and joins at +60 px, then springs back', () => {
    setCompact(true);
    const { row, props } = renderRow();
    expect(drag(row, [[-20, 2], [-140, 5]])).toBe('translateX(-80px)');
    expect(props.onOpen).toHaveBeenCalledTimes(1);
    expect((row as HTMLElement).style.transform).toBe('');
    drag(row, [[20, 0], [65, 3]]);
    expect(props.onJoinInvite).toHaveBeenCalledTimes(1);
  });

  it('ignores a mostly vertical move, a short one, and a join swipe while the join is pending', () => {
    setCompact(true);
    const { row, props } = renderRow({ pending: true });
    expect(drag(row, [[5, 30], [-90, 60]])).toBe('');
    drag(row, [[-30, 0]]);
    drag(row, [[20, 0], [70, 0]]);
    expect(props.onOpen).not.toHaveBeenCalled();
    expect(props.onJoinInvite).not.toHaveBeenCalled();
  });

  it('does not move on wide shells', () => {
    setCompact(false);
    const { row, props } = renderRow();
    expect(drag(row, [[-20, 0], [-90, 0]])).toBe('');
    expect(props.onOpen).not.toHaveBeenCalled();
  });
});
