#pragma once
// The start-up body: builds the configuration, starts diagnostics, loads the offline key,
// assembles the application and runs its event loop. Returns the process exit code: 0 from
// the tray's Quit, 1 when the offline key cannot be loaded, 101 when the configuration or the
// application cannot be built (or any other panic ends start-up).
//
//   int main(int argc, char** argv) { return run_app(argc, argv); }
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "main/framework_services.hpp"
#include "main/shell_context.hpp"
#include "webview/app.hpp"
#include "webview/backend.hpp"

namespace quillmar::main_app {

// What a run is built from; the defaults are the real program's.
struct RunParts {
    std::function<ShellContext()> build_context;   // runs on the context thread
    std::function<webview::Backend()> backend;     // the GTK backend
    // Deep links, notifications, the updater and restart; none when unset.
    std::function<FrameworkServices(const ShellContext&, const std::vector<std::string>& argv)> services;
};

int run_app(int argc, char** argv);
int run_app_with(std::vector<std::string> argv, RunParts parts);

}  // namespace quillmar::main_app
