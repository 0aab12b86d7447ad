// The page's table holds only the objects whose files were imported: here two fixtures and none
// of the real groups, so a real key is missing (and shows as itself) until its file is imported.
import { describe, expect, it } from 'vitest';

import { addTexts, loadedText } from './textTable';
import { translate } from './translate';

addTexts('fixture.sub', { a: 'A', deep: { b: 'B' } });
addTexts('other', { sub: { c: 'C' }, d: 'D' });

describe('the loaded texts', () => {
  it.each([
    ['fixture.sub.a', 'A'],
    ['fixture.sub.deep.b', 'B'],
    ['other.sub.c', 'C'],
    ['other.d', 'D'],
    // Objects are no texts, and nothing is read above or beside a loaded object.
    ['fixture.sub.deep', undefined],
    ['fixture.sub', undefined],
    ['fixture.other', undefined],
    ['other', undefined],
    ['other.d.more', undefined],
    // Names every object has through its prototype are no members.
    ['other.constructor', undefined],
    ['constructor.name', undefined],
    ['common.close', undefined],
  ])('%s gives %j', (key, text) => expect(loadedText(key)).toBe(text));

  it('leave a key of a file not imported as the key itself', async () => {
    expect(translate('common.close')).toBe('common.close');
    await import('./texts/common');
    expect(translate('common.close')).toBe('Close');
  });
});
