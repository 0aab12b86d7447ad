import { mountPage } from '../../app/mount';
import { AuthProvider } from '../../signin/auth';
import AuthCallbackPage from '../../signin/pages/AuthCallbackPage';

mountPage(
  <AuthProvider>
    <AuthCallbackPage />
  </AuthProvider>,
);
