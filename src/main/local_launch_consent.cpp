/*
 * Connects the consent step of a local launch to this device. Two callbacks read and write the
 * confirmed launches in a sealed file, and a third puts the question on screen. The asking thread
 * posts the dialog to the main thread, then blocks on a future until an answer or a failure is
 * set. It must therefore not be the main thread, which has to stay free to run the posted task.
 */
#include "main/local_launch_consent.hpp"

#include <atomic>
#include <future>
#include <memory>

#include "commands/secrets_store/secret_files.hpp"
#include "main/main_window.hpp"

namespace quillmar::main_app {

namespace secrets = commands::secrets_store;

commands::launch::ConfirmationFile sealed_launch_confirmations() {
    return {
        .read = []() -> Result<std::optional<std::string>> {
            const std::filesystem::path path = QM_TRY(secrets::secret_file_path(kConfirmedLaunchesName));
            // No file yet is a success with an empty optional; a failed lookup or read comes back
            // as an error.
            if (!QM_TRY(secrets::sealed_file_exists(path))) return std::optional<std::string>{};
            return std::optional<std::string>(QM_TRY(secrets::read_sealed_file(path)));
        },
        .write = [](const std::string& plaintext) -> Status {
            const std::filesystem::path path = QM_TRY(secrets::secret_file_path(kConfirmedLaunchesName));
            return secrets::write_secret_file(path, plaintext);
        },
    };
}

Result<bool> ask_over_main_window(webview::App* app, const webview::ConfirmDialog& dialog) {
    if (!app) return err("the application is not running");
    // A page that keeps asking gets one dialog, not a stack of them over each other.
    static std::atomic<bool> asking{false};
    // exchange returns the old value, so of two callers just one sees false. The refused one
    // returns before `done` exists and so cannot clear the flag of the question still open.
    if (asking.exchange(true)) return err("another launch is waiting for your confirmation");
    struct Done {
        ~Done() { asking = false; }
    } done;

    // Set by the dialog's callback, or by the posted task itself when the dialog could not be
    // shown.
    auto answer = std::make_shared<std::promise<Result<bool>>>();
    std::future<Result<bool>> answered = answer->get_future();
    app->run_on_main_thread([app, dialog, answer] {
        Status shown = app->ask(kMainWindowLabel, dialog, [answer](bool yes) { answer->set_value(yes); });
        if (!shown) answer->set_value(std::move(shown).take_error());
    });
    try {
        return answered.get();
    } catch (const std::future_error&) {
        // The loop ended, and the queued question with it, before it was answered.
        return err("the program is closing");
    }
}

commands::launch::LocalLaunchConsent device_launch_consent(webview::App* app) {
    return {
        .confirmations = sealed_launch_confirmations(),
        .ask = [app](const webview::ConfirmDialog& dialog) { return ask_over_main_window(app, dialog); },
    };
}

}  // namespace quillmar::main_app
