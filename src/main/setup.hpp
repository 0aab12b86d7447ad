#pragma once
// The setup step, run once on the main thread when the loop is ready and "main" exists: the
// context menu off, the tray icon, the autostart visibility rule, the deep-link schemes.
//
//   builder.setup([=](webview::App& app) { setup_app(app, capture, deep_links.get(), quit); });
#include <memory>

#include "main/deep_links.hpp"
#include "main/main_window.hpp"
#include "webview/app.hpp"

namespace quillmar::main_app {

struct SetupCapture {
    bool launch_on_startup = false;
    bool launched_from_autostart = false;
};

// Never fails towards the framework: every failure is logged, printed and passed over.
// Started by autostart with launch-on-startup on, "main" is hidden (minimised instead when
// the tray icon could not be created, so the window stays reachable). The tray's Quit goes
// through `quit`, the one every way to quit shares.
void setup_app(webview::App& app, SetupCapture flags, const DeepLinkService* deep_links,
               std::shared_ptr<QuitRequest> quit);

}  // namespace quillmar::main_app
