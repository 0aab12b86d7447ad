import { mountPage } from '../../app/mount';
import ResetPasswordPage from '../../signin/pages/ResetPasswordPage';

mountPage(<ResetPasswordPage />);
