import { mountPage } from '../../app/mount';
import ForgotPasswordPage from '../../signin/pages/ForgotPasswordPage';

// The shared page root already holds the sign-in state.
mountPage(<ForgotPasswordPage />);
