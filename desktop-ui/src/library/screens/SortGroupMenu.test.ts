import { describe, expect, it } from 'vitest';

import { placeMenuPanel } from './SortGroupMenu';

// A button from 400 to 436 px in an area from 100 to 700 px: 250 px free below it and 286 above,
// after the 6 px gap and the 8 px kept free at the area's edge.
const button = { top: 400, bottom: 436 };
const area = { top: 100, bottom: 700 };

describe('placeMenuPanel', () => {
  it.each([
    { name: 'below when it fits there', height: 250, placed: { side: 'below' } },
    { name: 'above when it fits only there', height: 251, placed: { side: 'above' } },
    { name: 'above, right up to the edge', height: 286, placed: { side: 'above' } },
    { name: 'on the roomier side with a scroll bar when it fits on neither', height: 287, placed: { side: 'above', maxHeight: 286 } },
  ])('$name', ({ height, placed }) => expect(placeMenuPanel(button, area, height)).toEqual(placed));

  it('scrolls below when that side has more room', () => {
    expect(placeMenuPanel({ top: 150, bottom: 186 }, area, 600)).toEqual({ side: 'below', maxHeight: 500 });
  });
});
