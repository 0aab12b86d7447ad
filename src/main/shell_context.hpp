#pragma once
// The configuration the application is built from: the built-in manifest turned into the
// framework's settings (windows, icon, pages, permission check), with the manifest's version.
//
//   ShellContext ctx = build_shell_context();   // on the 8 MiB context thread
#include <memory>
#include <optional>
#include <string>

#include "manifest/app_manifest.hpp"
#include "webview/app.hpp"

namespace quillmar::main_app {

struct ShellContext {
    std::optional<std::string> version;  // none: the run reports "0.0.0"
    webview::AppConfig app;
    std::shared_ptr<const manifest::AppManifest> manifest;
};

// Builds the manifest from the embedded web UI and derives the framework's settings from it.
ShellContext build_shell_context();
ShellContext shell_context_from(manifest::AppManifest manifest);

// The permission check: the window "main" on our own pages, for what the grant table allows.
bool permit_call(const manifest::GrantTable& grants, const webview::CallOrigin& call);

}  // namespace quillmar::main_app
