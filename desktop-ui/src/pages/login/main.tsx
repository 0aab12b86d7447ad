import { mountPage } from '../../app/mount';
import LoginPage from '../../signin/pages/LoginPage';

mountPage(<LoginPage />);
