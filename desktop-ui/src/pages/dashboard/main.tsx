import { mountPage } from '../../app/mount';
import { DashboardBody } from '../../library/screens/DashboardBody';

mountPage(<DashboardBody />);
