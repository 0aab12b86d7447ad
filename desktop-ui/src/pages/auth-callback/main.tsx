import { mountSignInPage } from '../../app/mountSignInPage';
import AuthCallbackPage from '../../signin/pages/AuthCallbackPage';

mountSignInPage(<AuthCallbackPage />);
