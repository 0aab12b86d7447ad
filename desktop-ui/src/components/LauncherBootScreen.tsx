// A full-area screen shown while a page gets ready: a pulsing mark above one line of text.
import '../i18n/texts/launcher';
import { translate } from '../i18n/translate';
import './LauncherBootScreen.css';

export function LauncherBootScreen({ message = translate('launcher.bootLoading') }: { message?: string }) {
  return (
    <div className="boot-screen" role="status" aria-live="polite">
      <div className="boot-screen__mark" aria-hidden="true" />
      <p className="boot-screen__message">{message}</p>
    </div>
  );
}
