import { mountPage } from '../../app/mount';
import ForgotPasswordPage from '../../signin/pages/ForgotPasswordPage';

mountPage(<ForgotPasswordPage />);
