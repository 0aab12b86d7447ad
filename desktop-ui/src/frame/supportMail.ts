import { SUPPORT_EMAIL } from '../config/buildSettings';

export type SupportMailKind = 'bug' | 'suggestion';

export function buildSupportMailtoUrl(kind: SupportMailKind, platform?: string, correlationId?: string | null): string {
  const lines =
    kind === 'bug'
      ? ['What happened:', '', 'Steps to reproduce:', '1. ', '2. ', '', 'Expected:', '', 'Actual:']
      : ['Suggestion:', '', 'Why it would help:'];
  lines.push('');
  if (platform) lines.push(`Platform: ${platform}`);
  const ref = correlationId?.trim();
  if (ref) lines.push(`Support reference: ${ref}`);
  if (kind === 'bug' && platform === 'desktop') {
    lines.push('', 'Tip: attach the support package ZIP from Account → Desktop app (Export support package).');
  }
  const params = new URLSearchParams({
    subject: kind === 'bug' ? '[Quillmar Bug]' : '[Quillmar Suggestion]',
    body: lines.join('\n'),
  });
  // Mail programs read mailto: fields as URI text, where "+" is a plus sign, not a space; form
  // encoding writes a literal plus as %2B, so every "+" left is a space.
  return `mailto:${SUPPORT_EMAIL}?${params.toString().replace(/\+/g, '%20')}`;
}
