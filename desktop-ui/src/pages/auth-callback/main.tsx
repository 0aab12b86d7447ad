import { mountPage } from '../../app/mount';
import AuthCallbackPage from '../../signin/pages/AuthCallbackPage';

// The shared page root already holds the sign-in state.
mountPage(<AuthCallbackPage />);
