// A step of the page: a card with its heading and hint; and the error text a step shows.
import type { ReactNode } from 'react';

import './sessionCreate.css';

export function StepCard({
  id,
  title,
  hint,
  className = 'sc-step',
  children,
}: {
  /** The heading's id, which names the card. */
  id: string;
  title: ReactNode;
  hint?: ReactNode;
  className?: string;
  children?: ReactNode;
}) {
  return (
    <section className={`sc-card ${className}`} aria-labelledby={id}>
      <h2 className="sc-step-title" id={id}>
        {title}
      </h2>
      {hint !== undefined && <p className="sc-hint">{hint}</p>}
      {children}
    </section>
  );
}

/** An error text, read out as it appears; nothing without one. */
export function ErrorText({ text }: { text: string | null }) {
  return text ? (
    <p className="sc-error" role="alert">
      {text}
    </p>
  ) : null;
}
