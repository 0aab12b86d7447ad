#include "main/shell_context.hpp"

#include <cmath>

#include "main/main_window.hpp"
#include "manifest/embedded_assets.hpp"
#include "manifest/origins.hpp"
#include "manifest/permissions.hpp"

namespace quillmar::main_app {

namespace {

int pixels(double logical) { return static_cast<int>(std::lround(logical)); }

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
    return c;
}

std::string content_type_for(std::string_view key) {
    struct Type {
        std::string_view ext, type;
    } static constexpr kTypes[] = {
        {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},   {".json", "application/json"},
        {".svg", "image/svg+xml"},             {".png", "image/png"},
        {".ico", "image/x-icon"},              {".woff2", "font/woff2"},
        {".woff", "font/woff"},                {".txt", "text/plain; charset=utf-8"},
    };
    for (const auto& t : kTypes) {
        if (key.ends_with(t.ext)) return std::string(t.type);
    }
    return "application/octet-stream";
}

// Pages of the embedded web UI by path: the file itself, or the folder's index page.
webview::SchemeResponse serve_embedded_page(const manifest::EmbeddedAssetTable& table, const webview::SchemeRequest& r) {
    std::string path = r.path.empty() ? "/" : r.path;
    for (std::string key : {path, path.ends_with('/') ? path + "index.html" : path + "/index.html"}) {
        if (auto body = manifest::lookup_asset(table, key)) {
            return {200, {{"Content-Type", content_type_for(key)}, {"X-Content-Type-Options", "nosniff"}}, std::move(*body)};
        }
    }
    if (auto page = manifest::lookup_asset(table, "/404.html")) {
        return {404, {{"Content-Type", "text/html; charset=utf-8"}}, std::move(*page)};
    }
    return {404, {{"Content-Type", "text/plain; charset=utf-8"}}, "Not found"};
}

}  // namespace

bool permit_call(const manifest::GrantTable& grants, const webview::CallOrigin& call) {
    if (call.window_label != kMainWindowLabel || !webview::is_app_origin(call.origin)) return false;
    // The framework's page origin is what the grant table calls our local origin.
    manifest::CommandCall c{.command = call.command,
                            .window_label = call.window_label,
                            .webview_label = call.window_label,
                            .origin = manifest::kAppOrigin};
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
    ctx.app.app_scheme = [shared](const webview::SchemeRequest& r) {
        return serve_embedded_page(shared->assets ? *shared->assets : manifest::embedded_web_ui(), r);
    };
    return ctx;
}

ShellContext build_shell_context() {
    return shell_context_from(manifest::context_thread_body(manifest::embedded_web_ui()));
}

}  // namespace quillmar::main_app
