import { useEffect, useState } from 'react';

/** False on the first render, so shell-only parts match the pre-rendered HTML. */
export function useMounted(): boolean {
  const [mounted, setMounted] = useState(false);
  useEffect(() => setMounted(true), []);
  return mounted;
}
