// A line above the launcher's content while the service cannot be reached: what the screens show
// then is the copy saved on this computer, not live data.
import { useServiceReach } from '../api/reachability';
import { useTranslation } from '../i18n/I18nProvider';
import '../i18n/texts/launcher';
import './OfflineNotice.css';

export function OfflineNotice() {
  const { t } = useTranslation();
  if (useServiceReach() !== 'offline') return null;
  return (
    <p className="offline-notice" role="status">
      {t('launcher.offlineNotice')}
    </p>
  );
}
