import { qmInvoke } from '../diagnostics/invoke';
import { isShellWebview } from '../shell/bridge';

export async function openUrlInSystemBrowser(url: string): Promise<void> {
  if (isShellWebview()) {
    await qmInvoke('open_url_in_system_browser', { url });
    return;
  }
  window.open(url, '_blank', 'noopener,noreferrer');
}
