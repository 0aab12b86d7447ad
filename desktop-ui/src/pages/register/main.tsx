import { mountPage } from '../../app/mount';
import { AuthProvider } from '../../signin/auth';
import RegisterPage from '../../signin/pages/RegisterPage';

mountPage(
  <AuthProvider>
    <RegisterPage />
  </AuthProvider>,
);
