import { mountPage } from '../../app/mount';
import { AuthProvider } from '../../signin/auth';
import LoginPage from '../../signin/pages/LoginPage';

mountPage(
  <AuthProvider>
    <LoginPage />
  </AuthProvider>,
);
