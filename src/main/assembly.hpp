#pragma once
// The application's parts, registered in a fixed order: single-instance guard, window and menu
// listeners, the listener of the system's requests to end, the framework plugins (deep links first), the managed state OfflineDb and
// ProcessSnapshotCache, the setup step and the command handler.
//
//   webview::AppBuilder b = assemble_app({.argv = argv, .flags = {L, A}, .offline_db = db});
//   auto app = b.build(config);
#include <memory>
#include <string>
#include <vector>

#include "main/deep_links.hpp"
#include "main/setup.hpp"
#include "webview/app.hpp"

namespace quillmar::offline_store {
struct OfflineDb;
}

namespace quillmar::main_app {

struct AssemblyParts {
    std::vector<std::string> argv;  // the process's command line, program path first
    SetupCapture flags;
    std::shared_ptr<offline_store::OfflineDb> offline_db;
    std::shared_ptr<const DeepLinkService> deep_links;  // null: no deep-link handling in this run
    std::vector<webview::Plugin> plugins;  // notifications, updater, process: in this order
};

webview::AppBuilder assemble_app(AssemblyParts parts);

// The framework's command handler: hands the call to dispatch_invoke with the managed state.
bool invoke_from_framework(webview::Invoke& call);

}  // namespace quillmar::main_app
