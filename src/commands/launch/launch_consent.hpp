#pragma once
// The user's consent on this device to a local launch. The program, folder and arguments of a
// local launch come from the library, that is from the service: whoever controls the account or
// the service would otherwise run any program of the machine on every device of the user. So a
// command line starts only once the user has confirmed it, exactly as it will run, in the shell's
// own dialog (never the page's: a page whose data comes from the service cannot be trusted to
// ask), and the answer is kept in the device's sealed file of confirmed launches.
//
//   LocalLaunchConsent consent{.confirmations = file, .ask = [&](const webview::ConfirmDialog& d) {...}};
//   Status go = check_local_launch(consent, {"/games/x/start.sh", std::nullopt, {"--level", "1"}});
//   if (!go) return std::move(go).take_error();   // declined, or the question could not be asked
#include <functional>
#include <string>

#include "commands/launch/confirmed_launches.hpp"
#include "support/result.hpp"
#include "webview/confirm_dialog.hpp"

namespace quillmar::commands::launch {

inline constexpr const char* kLaunchDeclined = "Launch cancelled: this program was not confirmed on this device.";
// Followed by the reason and ").".
inline constexpr const char* kLaunchNotAsked = "Launch cancelled: could not ask to confirm this program on this device (";

struct LocalLaunchConsent {
    ConfirmationFile confirmations;
    // Shows the question and waits for the user's answer (true: launch). An error: the question
    // could not be asked. Unset: nothing can be asked, so nothing unconfirmed starts.
    std::function<Result<bool>(const webview::ConfirmDialog&)> ask;
};

// Ok when `line` was confirmed on this device before, or the user confirms it now (it is then
// remembered; a failure to remember it is logged and does not undo the user's answer). A "no" is
// a cancelled error (kLaunchDeclined); a question that could not be asked is a failure. A file of
// confirmations that cannot be read is logged and counts as confirming nothing.
Status check_local_launch(const LocalLaunchConsent& consent, const LocalCommandLine& line);

// The question for `line`: the program, every argument and the working folder, each quoted so
// that the text shown is exactly what will run.
webview::ConfirmDialog launch_confirm_dialog(const LocalCommandLine& line);

}  // namespace quillmar::commands::launch
