import { mountSignInPage } from '../../app/mountSignInPage';
import LoginPage from '../../signin/pages/LoginPage';

mountSignInPage(<LoginPage />);
