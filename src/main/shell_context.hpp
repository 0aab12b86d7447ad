#pragma once
// The configuration the application is built from: the framework's settings (windows, icon,
// pages, permission check) and the configuration's version text.
//
//   ShellContext ctx = build_shell_context();   // on the 8 MiB context thread
#include <optional>
#include <string>

#include "webview/app.hpp"

namespace quillmar::main_app {

struct ShellContext {
    std::optional<std::string> version;  // none: the run reports "0.0.0"
    webview::AppConfig app;
};

ShellContext build_shell_context();

// Commands are let through only from the window "main" showing our own pages.
bool allow_main_window_on_app_origin(const webview::CallOrigin& call);

}  // namespace quillmar::main_app
