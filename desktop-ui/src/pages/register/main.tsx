import { mountPage } from '../../app/mount';
import RegisterPage from '../../signin/pages/RegisterPage';

// The shared page root already holds the sign-in state.
mountPage(<RegisterPage />);
