// Catches render errors below the page root, records them and shows the error screen until
// the page is reloaded, with buttons that reload it and that lead to the Account page and the
// dashboard without mounting the view that failed.
import { Component, useState, type ErrorInfo, type ReactNode } from 'react';

import { SUPPORT_EMAIL } from '../config/buildSettings';
import { ROUTER_ERROR_CODE } from '../diagnostics/globalHandlers';
import { createLogger } from '../diagnostics/logger';
import '../i18n/texts/diagnostics';
import { translate } from '../i18n/translate';
import { leaveErrorScreenFor } from './errorScreenExit';
import { openUrlInSystemBrowser } from './openUrl';
import { ShellContextMenu } from './ShellContextMenu';
import { buildSupportMailtoUrl } from './supportMail';
import { WindowTitleBar } from './WindowTitleBar';
import './RenderErrorBoundary.css';

const log = createLogger('ui.router');

// Where the user can go instead of the route that failed: the account page holds the support package.
const WAYS_OUT = [
  { key: 'diagnostics.openAccount', href: '/account/' },
  { key: 'diagnostics.openDashboard', href: '/dashboard/' },
];

export function ErrorScreen() {
  // With no mail program to take the prepared mail, the address is shown to write to instead.
  const [mailFailed, setMailFailed] = useState(false);
  const report = async () => {
    setMailFailed(false);
    try {
      await openUrlInSystemBrowser(buildSupportMailtoUrl('bug', 'desktop'));
    } catch {
      setMailFailed(true);
    }
  };
  return (
    <div className="error-screen" role="alert">
      <h1 className="error-screen__title">{translate('diagnostics.title')}</h1>
      <p className="error-screen__body">{translate('diagnostics.body')}</p>
      <p className="error-screen__code">{translate('diagnostics.code')}</p>
      <div className="error-screen__actions">
        <button type="button" className="button" onClick={() => void report()}>
          {translate('diagnostics.reportIssue')}
        </button>
        {WAYS_OUT.map(({ key, href }) => (
          <button key={href} type="button" className="button button--outline" onClick={() => leaveErrorScreenFor(href)}>
            {translate(key)}
          </button>
        ))}
        <button type="button" className="button button--outline" onClick={() => window.location.reload()}>
          {translate('diagnostics.reload')}
        </button>
      </div>
      {mailFailed && (
        <p className="error-screen__note">
          {translate('diagnostics.reportFailed')} <span className="error-screen__address">{SUPPORT_EMAIL}</span>
        </p>
      )}
    </div>
  );
}

export class RenderErrorBoundary extends Component<{ children: ReactNode }, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError(): { failed: boolean } {
    return { failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    log.fatal('react_render_error', { componentStack: (info.componentStack ?? '').slice(0, 500) }, error, ROUTER_ERROR_CODE);
  }

  render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    // The window has no system frame: keep its title bar so it can still be moved and hidden.
    return (
      <div className="page-column">
        <QuietBoundary>
          <WindowTitleBar />
          <ShellContextMenu />
        </QuietBoundary>
        <div className="page-content">
          <ErrorScreen />
        </div>
      </div>
    );
  }
}

/** Renders nothing instead of children that fail (the error is already on screen). */
class QuietBoundary extends Component<{ children: ReactNode }, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError(): { failed: boolean } {
    return { failed: true };
  }

  render(): ReactNode {
    return this.state.failed ? null : this.props.children;
  }
}
