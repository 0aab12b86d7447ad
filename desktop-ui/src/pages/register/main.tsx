import { mountSignInPage } from '../../app/mountSignInPage';
import RegisterPage from '../../signin/pages/RegisterPage';

mountSignInPage(<RegisterPage />);
