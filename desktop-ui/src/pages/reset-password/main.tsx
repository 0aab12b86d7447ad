import { mountPage } from '../../app/mount';
import { AuthProvider } from '../../signin/auth';
import ResetPasswordPage from '../../signin/pages/ResetPasswordPage';

mountPage(
  <AuthProvider>
    <ResetPasswordPage />
  </AuthProvider>,
);
