// Renders a page's content, inside the shared page root, into its #root element.
import { StrictMode, type ReactNode } from 'react';
import { createRoot } from 'react-dom/client';

// The global sheet first: every component's own sheet comes after it in the cascade.
import '../styles/global.css';
import { Providers } from './Providers';

export function mountPage(content: ReactNode): void {
  const root = document.getElementById('root');
  if (!root) throw new Error('page has no #root element');
  createRoot(root).render(
    <StrictMode>
      <Providers>{content}</Providers>
    </StrictMode>,
  );
}
