// The end of every sign-in form: the captcha check when this build has one, what failed, and the
// send button, held while the captcha cannot be passed.
import { ErrorLine } from '../../components/Field';
import { CaptchaGate } from '../captcha';
import type { useCaptchaRule } from './formHooks';

export function FormSubmit({
  captcha,
  formError,
  submitting,
  label,
  pendingLabel,
}: {
  captcha: ReturnType<typeof useCaptchaRule>;
  formError: string | null;
  submitting: boolean;
  label: string;
  pendingLabel: string;
}) {
  return (
    <>
      {captcha.cfg.widgetConfigured && <CaptchaGate key={captcha.gateKey} onToken={captcha.setToken} />}
      <ErrorLine className="form-error" text={formError ?? captcha.standing} />
      <button type="submit" className="button auth-submit" disabled={submitting || captcha.cfg.misconfigured}>
        {submitting ? pendingLabel : label}
      </button>
    </>
  );
}
