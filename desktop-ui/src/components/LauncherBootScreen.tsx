// A full-area screen shown while a page gets ready: a pulsing mark above one line of text.
export const DEFAULT_BOOT_MESSAGE = 'Loading launcher…';

export function LauncherBootScreen({ message = DEFAULT_BOOT_MESSAGE }: { message?: string }) {
  return (
    <div className="boot-screen" role="status" aria-live="polite">
      <div className="boot-screen__mark" aria-hidden="true" />
      <p className="boot-screen__message">{message}</p>
    </div>
  );
}
