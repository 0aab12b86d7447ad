#pragma once
// The framework services of the real program, configured from the manifest: deep links (its
// schemes, registered as the desktop's scheme handlers), notifications, the updater and the
// process restart.
//
//   FrameworkServices s = make_framework_services(*ctx.manifest, argv);
#include <memory>
#include <string>
#include <vector>

#include "main/deep_links.hpp"
#include "manifest/app_manifest.hpp"
#include "webview/app.hpp"

namespace quillmar::main_app {

struct FrameworkServices {
    std::shared_ptr<const DeepLinkService> deep_links;
    std::vector<webview::Plugin> plugins;  // notifications, updater, process: in this order
};

FrameworkServices make_framework_services(const manifest::AppManifest& manifest, const std::vector<std::string>& argv);

}  // namespace quillmar::main_app
