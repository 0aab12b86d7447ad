#include "main/shell_context.hpp"

#include "main/main_window.hpp"

namespace quillmar::main_app {

namespace {

// A minimal page until the embedded web UI is wired in.
constexpr const char* kIndexPage = R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Quillmar</title>
<style>body{margin:0;display:grid;place-items:center;height:100vh;background:#14161c;color:#e8eaf0;
font:16px system-ui,sans-serif}h1{font-weight:600}</style></head>
<body><h1>Quillmar</h1></body></html>
)";

webview::SchemeResponse serve_minimal_page(const webview::SchemeRequest& r) {
    if (r.path == "/" || r.path == "/index.html") {
        return {200, {{"Content-Type", "text/html; charset=utf-8"}}, kIndexPage};
    }
    return {404, {{"Content-Type", "text/plain; charset=utf-8"}}, "Not found"};
}

}  // namespace

bool allow_main_window_on_app_origin(const webview::CallOrigin& call) {
    return call.window_label == kMainWindowLabel && webview::is_app_origin(call.origin);
}

ShellContext build_shell_context() {
    ShellContext ctx;
    ctx.version = std::nullopt;
    ctx.app.identifier = "com.quillmar.desktop";
    webview::WindowConfig main;
    main.label = std::string(kMainWindowLabel);
    main.title = "Quillmar";
    main.url = "index.html";
    main.width = 1280;
    main.height = 800;
    main.bridge = true;
    ctx.app.windows.push_back(std::move(main));
    ctx.app.permission_check = allow_main_window_on_app_origin;
    ctx.app.app_scheme = serve_minimal_page;
    return ctx;
}

}  // namespace quillmar::main_app
