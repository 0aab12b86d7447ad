import { mountPage } from '../../app/mount';
import { AuthProvider } from '../../signin/auth';
import ForgotPasswordPage from '../../signin/pages/ForgotPasswordPage';

mountPage(
  <AuthProvider>
    <ForgotPasswordPage />
  </AuthProvider>,
);
