import { mountSignInPage } from '../../app/mountSignInPage';
import ResetPasswordPage from '../../signin/pages/ResetPasswordPage';

mountSignInPage(<ResetPasswordPage />);
