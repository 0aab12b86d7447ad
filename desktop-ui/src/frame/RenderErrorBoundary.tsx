// Catches render errors below the page root, records them and shows the error screen until
// the page is reloaded.
import { Component, type ErrorInfo, type ReactNode } from 'react';

import { ROUTER_ERROR_CODE } from '../diagnostics/globalHandlers';
import { createLogger } from '../diagnostics/logger';
import '../i18n/texts/diagnostics';
import { translate } from '../i18n/translate';
import { openUrlInSystemBrowser } from './openUrl';
import { buildSupportMailtoUrl } from './supportMail';
import { WindowTitleBar } from './WindowTitleBar';
import './RenderErrorBoundary.css';

const log = createLogger('ui.router');

export function ErrorScreen() {
  return (
    <div className="error-screen" role="alert">
      <h1 className="error-screen__title">{translate('diagnostics.title')}</h1>
      <p className="error-screen__body">{translate('diagnostics.body')}</p>
      <p className="error-screen__code">{translate('diagnostics.code')}</p>
      <button
        type="button"
        className="button"
        onClick={() => {
          void openUrlInSystemBrowser(buildSupportMailtoUrl('bug', 'desktop'));
        }}
      >
        {translate('diagnostics.reportIssue')}
      </button>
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
