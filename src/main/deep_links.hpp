#pragma once
// What start-up and the second-instance rule need of deep-link handling. The deep-link plugin
// fills this in; a run without one skips both uses.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/result.hpp"
#include "webview/app.hpp"

namespace quillmar::main_app {

struct DeepLinkService {
    // The framework part registered while the application is assembled.
    webview::Plugin plugin;
    // Hands a command line (program path first) to deep-link handling: URLs of our scheme
    // among the arguments reach the page.
    std::function<void(webview::App&, const std::vector<std::string>& argv)> handle_cli_args;
    // Registers every scheme of the configuration with the operating system.
    std::function<Status(webview::App&)> register_all;
};

}  // namespace quillmar::main_app
