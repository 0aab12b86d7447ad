// One message line of the page or of a section: green for success, red for errors.
export interface Message {
  text: string;
  ok: boolean;
}

export function SectionMessage({ message }: { message: Message | null }) {
  if (!message || !message.text) return null;
  return (
    <p className={`account-message account-message--${message.ok ? 'ok' : 'error'}`} role={message.ok ? 'status' : 'alert'}>
      {message.text}
    </p>
  );
}
