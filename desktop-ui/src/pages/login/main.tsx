import { mountPage } from '../../app/mount';
import LoginPage from '../../signin/pages/LoginPage';

// The shared page root already holds the sign-in state.
mountPage(<LoginPage />);
