import type { AnchorHTMLAttributes, MouseEvent } from 'react';

import { isShellWebview } from '../shell/bridge';
import { shellLinkNavigate, tryNavigateLauncherClientRoute, tryNavigateLauncherTab } from './navigate';

export type HrefObject = {
  pathname: string;
  query?: Record<string, string | number | boolean | ReadonlyArray<string | number | boolean> | undefined>;
};

export function hrefToText(href: string | HrefObject): string {
  if (typeof href === 'string') return href;
  const params = new URLSearchParams();
  for (const [key, value] of Object.entries(href.query ?? {})) {
    if (value === undefined) continue;
    const values = Array.isArray(value) ? value : [value];
    for (const v of values) params.append(key, String(v));
  }
  const q = params.toString();
  return q ? `${href.pathname}?${q}` : href.pathname;
}

type Props = Omit<AnchorHTMLAttributes<HTMLAnchorElement>, 'href'> & { href: string | HrefObject };

/** An ordinary link that, inside the shell, never loads a page the launcher can show in place. */
export function ShellSafeLink({ href, onClick, ...rest }: Props) {
  const text = hrefToText(href);
  const handle = (e: MouseEvent<HTMLAnchorElement>) => {
    onClick?.(e);
    if (e.defaultPrevented) return;
    if (!isShellWebview()) return;
    // A tab or a session-creation link never leaves the launcher, whatever the click: a
    // modified click would otherwise ask the web view for a page load or a second window.
    if (tryNavigateLauncherTab(text) || tryNavigateLauncherClientRoute(text)) {
      e.preventDefault();
      return;
    }
    shellLinkNavigate(e, text);
  };
  return <a href={text} onClick={handle} {...rest} />;
}
