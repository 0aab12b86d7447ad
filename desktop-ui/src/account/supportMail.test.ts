import { describe, expect, it } from 'vitest';

import { SUPPORT_EMAIL } from '../config/buildSettings';
import { buildSupportMailtoUrl, type SupportMailKind } from '../frame/supportMail';

const TIP = 'Tip: attach the support package ZIP from Account → Desktop app (Export support package).';
const BUG = ['What happened:', '', 'Steps to reproduce:', '1. ', '2. ', '', 'Expected:', '', 'Actual:', ''];
const SUGGESTION = ['Suggestion:', '', 'Why it would help:', ''];

function parts(url: string) {
  const q = url.indexOf('?');
  const params = new URLSearchParams(url.slice(q + 1));
  return { to: url.slice(0, q), subject: params.get('subject'), body: params.get('body')?.split('\n') };
}

describe('support mail', () => {
  it.each<[SupportMailKind, string | undefined, string | null | undefined, string, string[]]>([
    ['bug', 'desktop', ' c0ffee ', '[Quillmar Bug]', [...BUG, 'Platform: desktop', 'Support reference: c0ffee', '', TIP]],
    ['bug', 'desktop', '   ', '[Quillmar Bug]', [...BUG, 'Platform: desktop', '', TIP]],
    ['bug', 'web', null, '[Quillmar Bug]', [...BUG, 'Platform: web']],
    ['bug', undefined, 'ref-1', '[Quillmar Bug]', [...BUG, 'Support reference: ref-1']],
    ['suggestion', 'desktop', 'ref-2', '[Quillmar Suggestion]', [...SUGGESTION, 'Platform: desktop', 'Support reference: ref-2']],
  ])('%s from %s with reference %j', (kind, platform, ref, subject, body) => {
    const mail = parts(buildSupportMailtoUrl(kind, platform, ref));
    expect(mail).toEqual({ to: `mailto:${SUPPORT_EMAIL}`, subject, body });
  });

  it('encodes the parameters so the address stays one mailto: URL', () => {
    const url = buildSupportMailtoUrl('bug', 'desktop', 'a&b=c?d');
    expect(url.indexOf('?')).toBe(`mailto:${SUPPORT_EMAIL}`.length);
    expect(url).not.toMatch(/[\n ]/);
    // Spaces as %20: mail programs show a "+" as a plus sign.
    expect(url).toContain('subject=%5BQuillmar%20Bug%5D');
    expect(buildSupportMailtoUrl('bug', 'desktop', 'a+b')).toContain('Support%20reference%3A%20a%2Bb');
    expect(parts(url).body).toContain('Support reference: a&b=c?d');
  });
});
