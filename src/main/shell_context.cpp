#include "main/shell_context.hpp"

#include <algorithm>
#include <cmath>

#include "app_data/app_data_root.hpp"
#include "commands/platform/open_url.hpp"
#include "main/command_lanes.hpp"
#include "main/command_table.hpp"
#include "main/main_window.hpp"
#include "manifest/app_manifest.hpp"
#include "manifest/embedded_assets.hpp"
#include "manifest/permissions.hpp"
#include "manifest/scheme_handlers.hpp"
#include "webview/scheme.hpp"

namespace quillmar::main_app {

namespace {

int pixels(double logical) { return static_cast<int>(std::lround(logical)); }

// A page of the main window that would leave the app goes to the user's browser instead, with
// the checks of the command the pages call for that. The handler may wait for the browser, so
// it runs where that command runs, off the main thread; a refusal or failure is logged by the
// command (without a thread for it the link stays unopened).
void open_in_system_browser(const std::string& url) {
    run_on_lane(
        Lane::programs, [url] { (void)commands::platform_commands::open_url_in_system_browser(url); },
        [](const std::string&) {});
}

webview::WindowConfig window_config(const manifest::WindowSettings& w) {
    webview::WindowConfig c;
    c.label = w.label;
    c.title = w.title;
    c.url = w.url;
    c.width = pixels(w.inner_size.width);
    c.height = pixels(w.inner_size.height);
    if (w.min_inner_size) {
        c.min_width = pixels(w.min_inner_size->width);
        c.min_height = pixels(w.min_inner_size->height);
    }
    c.visible = w.visible;
    c.decorations = w.decorations;
    c.resizable = w.resizable;
    c.focused = w.focus;
    c.bridge = w.label == kMainWindowLabel;
    if (c.bridge) {
        c.open_elsewhere = open_in_system_browser;
        c.frame_allowed = [origins = manifest::frame_origins()](const std::string& url) {
            return std::any_of(origins.begin(), origins.end(),
                               [&](const std::string& o) { return webview::is_url_of_origin(url, o); });
        };
    }
    return c;
}

}  // namespace

bool permit_call(const manifest::GrantTable& grants, const webview::CallOrigin& call) {
    // Decided from the request's Origin, never from the URL the window claims to show.
    if (call.window_label != kMainWindowLabel || !webview::is_app_origin(call.origin)) return false;
    manifest::CommandCall c{.command = call.command,
                            .window_label = call.window_label,
                            .webview_label = call.window_label,
                            .origin = call.origin};
    return manifest::check_command(grants, c).ok();
}

ShellContext shell_context_from(manifest::AppManifest m) {
    auto shared = std::make_shared<const manifest::AppManifest>(std::move(m));
    ShellContext ctx;
    ctx.manifest = shared;
    ctx.version = shared->version;
    ctx.app.identifier = shared->identifier;
    for (const manifest::WindowSettings& w : shared->windows) {
        if (w.create) ctx.app.windows.push_back(window_config(w));
    }
    const manifest::Icon& icon = shared->default_window_icon;
    ctx.app.default_window_icon =
        webview::Image{icon.width, icon.height, std::vector<std::uint8_t>(icon.rgba.begin(), icon.rgba.end())};
    ctx.app.permission_check = [shared](const webview::CallOrigin& call) { return permit_call(shared->grants, call); };
    ctx.app.app_scheme = manifest::app_scheme_handler(shared);
    ctx.app.asset_scheme = manifest::asset_scheme_handler(shared, app_data::resolve_app_data_root);
    return ctx;
}

ShellContext build_shell_context() {
    return shell_context_from(manifest::context_thread_body(manifest::embedded_web_ui(), own_commands()));
}

}  // namespace quillmar::main_app
