import { addTexts } from '../textTable';

export const DIAGNOSTICS = addTexts('diagnostics', {
  title: "Something went wrong",
  body: "Quillmar hit an unexpected error. You can export diagnostics from Account settings and share them with support (no passwords are included).",
  code: "QM-UI-ROUTER-001",
  reportIssue: "Report this issue",
  openAccount: "Open Account settings",
  openDashboard: "Go to dashboard",
  reload: "Reload",
  reportFailed: "Could not open a mail program. Write to us at:",
} as const);
