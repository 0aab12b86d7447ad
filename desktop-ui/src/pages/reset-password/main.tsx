import { mountPage } from '../../app/mount';
import ResetPasswordPage from '../../signin/pages/ResetPasswordPage';

// The shared page root already holds the sign-in state.
mountPage(<ResetPasswordPage />);
