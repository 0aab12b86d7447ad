// The body of a page whose screen is not built yet: an empty main region named after it.
import './PagePlaceholder.css';

export function PagePlaceholder({ name, ...data }: { name: string } & Record<`data-${string}`, string | undefined>) {
  return <main className="page-placeholder" aria-label={name} data-page={name} {...data} />;
}
