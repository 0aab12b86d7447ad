#pragma once
// Ending the program and starting it again (after an update has replaced the program file).
//
//   auto control = std::make_shared<ProcessControl>(ProcessControl{
//       .program = program_path, .start_after_exit = start_program_after_exit});  // gtk/
//   builder.plugin(process_plugin(control));   // "plugin:process|restart", "plugin:process|exit"
//
// restart: the new process is started only once this one has ended, so it does not meet this
// one's single-instance guard and hand itself over to a process that is about to go. It starts
// without this start's arguments: the deep links among them were handed out already, and
// "--autostart" would hide the window of a user who has just asked for the restart.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/result.hpp"
#include "webview/app.hpp"

namespace quillmar::webview {

inline constexpr std::string_view kProcessPluginName = "process";

struct ProcessControl {
    std::filesystem::path program;  // the program file, as it was found at start
    // Arranges for `program` to start once this process has ended. Fails when that cannot be
    // arranged (this process then keeps running).
    std::function<Status(const std::filesystem::path& program)> start_after_exit;
};

// Arranges the new start, then ends the event loop with exit code 0.
Status restart_app(App& app, const ProcessControl& control);

// "plugin:process|restart" answers null and then restarts (or answers the error and keeps
// running). "plugin:process|exit" {code} answers null and then ends the event loop with `code`
// (a 32-bit integer; anything else is refused and the program keeps running). The plugin's
// other commands are unknown.
Plugin process_plugin(std::shared_ptr<const ProcessControl> control);

}  // namespace quillmar::webview
