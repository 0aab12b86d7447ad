#pragma once
// The device's consent to local launches, as launch_game uses it: the confirmed command lines in
// their sealed file in the secrets folder, and the question asked in the shell's native dialog
// over the main window, shown on the main thread while the command waits on its own thread.
//
//   commands::launch::launch_game(payload, device_launch_consent(ctx.app));   // never on the main thread
#include "commands/launch/launch_consent.hpp"
#include "webview/app.hpp"

namespace quillmar::main_app {

// The secret name of the file of confirmed launches ("local_launches_v1.bin" in "secrets").
inline constexpr const char* kConfirmedLaunchesName = "local_launches_v1";

// The file of confirmed launches, sealed for this user like the tokens.
commands::launch::ConfirmationFile sealed_launch_confirmations();

// Asks over the window "main" of `app` and waits for the answer; one question at a time (a
// second one meanwhile is not asked). Fails when `app` is null or the dialog cannot be shown.
Result<bool> ask_over_main_window(webview::App* app, const webview::ConfirmDialog& dialog);

commands::launch::LocalLaunchConsent device_launch_consent(webview::App* app);

}  // namespace quillmar::main_app
