import { mountPage } from '../../app/mount';
import RegisterPage from '../../signin/pages/RegisterPage';

mountPage(<RegisterPage />);
