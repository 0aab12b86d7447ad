// One message line of the setup screens: green for success, red for errors.
export type SetupMessage = { text: string; ok: boolean } | null;

export function SetupMessageLine({ message }: { message: SetupMessage }) {
  if (!message) return null;
  return (
    <p className={`setup-message setup-message--${message.ok ? 'ok' : 'error'}`} role={message.ok ? 'status' : 'alert'}>
      {message.text}
    </p>
  );
}
