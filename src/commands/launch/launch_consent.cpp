/*
 * Decides whether a local command line may start: the stored confirmations are consulted first,
 * and only a line not found there is put to the user through the `ask` callback. A yes is stored
 * for later launches, while a no or a question that could not be asked stops the launch with an
 * error. Trouble with the stored list is logged and never takes the place of an answer.
 */
#include "commands/launch/launch_consent.hpp"

#include <chrono>

#include "diagnostics/log_writer.hpp"
#include "support/visible_quote.hpp"

namespace quillmar::commands::launch {

namespace {

constexpr auto kAcceptDelay = std::chrono::milliseconds(1000);

void log_confirmations_failed(const std::string& message) {
    (void)diagnostics::write_log_record("WARN", "shell.launch", "launch_confirmations_failed", "QM-SHELL-LAUNCH-004",
                                        Json{{"message", message}});
}

}  // namespace

webview::ConfirmDialog launch_confirm_dialog(const LocalCommandLine& line) {
    std::string details = "Program:\n  " + support::visible_quote(line.program) + "\n";
    if (line.args.empty()) {
        details += "Arguments: none\n";
    } else {
        details += "Arguments (" + std::to_string(line.args.size()) + "):\n";
        // One quoted argument to a line shows where each begins and ends: {"--level", "1"} gives
        // "Arguments (2):" and two lines below it.
        for (const std::string& a : line.args) details += "  " + support::visible_quote(a) + "\n";
    }
    details += line.working_dir ? "Working folder:\n  " + support::visible_quote(*line.working_dir)
                                : std::string("Working folder: none (the program starts in Quillmar's folder)");
    return {
        .title = "Confirm launch",
        .heading = "Launch this program?",
        .message = "A game in your library asks to start a program that was not confirmed on this device. Launch it "
                   "only if you set up this game yourself and trust the program: it runs with all the rights of "
                   "your user account.",
        .details = std::move(details),
        .accept = "_Launch",
        .cancel = "_Cancel",
        .accept_delay = kAcceptDelay,
    };
}

Status check_local_launch(const LocalLaunchConsent& consent, const LocalCommandLine& line) {
    Result<bool> known = is_confirmed(consent.confirmations, line);
    if (!known) log_confirmations_failed(known.error());
    if (known && *known) return ok_status();

    if (!consent.ask) return err(std::string(kLaunchNotAsked) + "no window to ask in).");
    Result<bool> answer = consent.ask(launch_confirm_dialog(line));
    if (!answer) return err(std::string(kLaunchNotAsked) + answer.error() + ").");
    // The cancelled kind lets launch_local log a refusal as declined at INFO and not as a failed
    // spawn.
    if (!*answer) return err(kLaunchDeclined, ErrorKind::cancelled);

    Status saved = remember_confirmed(consent.confirmations, line);
    // The launch goes ahead although nothing was stored, so the same line is asked about again
    // next time.
    if (!saved) log_confirmations_failed(saved.error());
    return ok_status();
}

}  // namespace quillmar::commands::launch
