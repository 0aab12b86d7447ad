import { mountPage } from '../../app/mount';
import AuthCallbackPage from '../../signin/pages/AuthCallbackPage';

mountPage(<AuthCallbackPage />);
