// "/404.html" (also "/404/" and "/_not-found/"): the not-found page.
import { mountPage } from '../../app/mount';
import { NotFound } from '../../frame/NotFound';

mountPage(<NotFound />);
