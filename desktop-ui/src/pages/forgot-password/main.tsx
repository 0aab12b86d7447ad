import { mountSignInPage } from '../../app/mountSignInPage';
import ForgotPasswordPage from '../../signin/pages/ForgotPasswordPage';

mountSignInPage(<ForgotPasswordPage />);
