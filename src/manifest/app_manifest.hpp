#pragma once
// The built-in configuration: one immutable record from which the application is assembled.
// Nothing of it is read from a file or the environment at run time. Built once, first thing
// at start-up, on a thread of its own (the caller gives that thread an 8 MiB stack).
//
//   manifest::AppManifest m = manifest::build_app_context(manifest::embedded_web_ui(), main_app::own_commands());
//   std::string version = m.version.value_or("0.0.0");
//   const manifest::WindowSettings& main = m.windows.front();   // label "main"
//   m.deep_link_schemes();                                       // {"quillmar"}
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "manifest/embedded_assets.hpp"
#include "manifest/permissions.hpp"
#include "support/json.hpp"
#include "support/semantic_version.hpp"

namespace quillmar::manifest {

inline constexpr std::string_view kMainWindowLabel = "main";

struct LogicalSize {
    double width = 0;
    double height = 0;
};

// One window of the configuration. Defaults are the framework's own; the main window sets
// what differs.
struct WindowSettings {
    std::string label;
    std::string title;
    std::string url = "index.html";  // a page of the embedded web UI on the app origin
    bool create = true;
    LogicalSize inner_size{800, 600};
    std::optional<LogicalSize> min_inner_size;
    std::optional<LogicalSize> max_inner_size;
    bool center = false;  // no position: the system places the window
    bool decorations = true;
    bool shadow = true;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool visible = true;
    bool focus = true;
    bool focusable = true;
    bool maximized = false;
    bool fullscreen = false;
    bool transparent = false;
    bool always_on_top = false;
    bool always_on_bottom = false;
    bool visible_on_all_workspaces = false;
    bool skip_taskbar = false;
    bool content_protected = false;
    // Web view.
    bool incognito = false;  // web storage and cookies persist between runs
    bool drag_drop_enabled = true;
    bool zoom_hotkeys_enabled = false;
    bool browser_extensions_enabled = false;
    bool use_https_scheme = false;
    std::optional<bool> devtools;  // none: the build's own rule
    bool javascript_enabled = true;
};

// Directives whose served policy gets the page's nonces and hashes added.
struct CspModification {
    bool script_src = true;
    bool style_src = true;
};

struct AssetProtocol {
    bool enabled = true;
    // Every file at any depth under the artwork cache folder: "library/files" of the
    // application-data root. Nothing else is allowed.
    std::vector<std::string> scope = {"$APP_DATA_ROOT/library/files/**"};
};

struct SecurityPolicy {
    std::string csp;
    std::optional<std::string> dev_csp;  // none: a development build uses the same policy
    CspModification csp_modification;
    bool freeze_prototype = false;
    bool isolation = false;  // pages call the IPC directly
    std::map<std::string, std::string> headers;  // extra response headers: none
    std::vector<std::string> capabilities = {"default"};
    AssetProtocol asset_protocol;
};

// The package version: "1.1.0", "2.0.0-rc.1+abc" (support/semantic_version.hpp).
using support::SemanticVersion;
using support::parse_semantic_version;

struct PackageMetadata {
    std::string name;
    SemanticVersion version;
    std::string authors;
    std::string description;
    std::string package_name;
};

struct DevServerUrl {
    std::string scheme;
    std::string host;
    std::uint16_t port = 0;
    std::string path;
};

struct DevelopmentSettings {
    DevServerUrl dev_url;
    std::string frontend_dist;  // where the web UI build was read from when the program was built
};

struct PackagingSettings {
    std::vector<std::string> icons;
};

inline constexpr int kIconSide = 32;
struct Icon {
    std::uint32_t width = kIconSide;
    std::uint32_t height = kIconSide;
    std::array<std::uint8_t, kIconSide * kIconSide * 4> rgba{};  // row by row, R G B A
};
// The default window icon (also the tray icon), drawn at compile time.
const Icon& default_window_icon();

using PluginSettings = std::map<std::string, Json>;

struct AppManifest {
    std::string product_name;
    std::optional<std::string> version;
    std::string identifier;
    std::vector<WindowSettings> windows;
    SecurityPolicy security;
    bool global_script_api = false;
    bool macos_private_api = false;
    std::optional<std::string> linux_app_id;
    PluginSettings plugins;
    PackageMetadata package;
    Icon default_window_icon;
    PermissionTable permissions;
    GrantTable grants;
    std::unique_ptr<const EmbeddedAssetTable> assets;
    DevelopmentSettings development;
    PackagingSettings packaging;

    // Readers of the plugin settings (the manifest is built whole, so these cannot fail).
    std::vector<std::string> deep_link_schemes() const;
    std::vector<std::string> updater_endpoints() const;
    std::string updater_pubkey() const;  // empty when the build has none
    std::string updater_install_mode() const;
    const WindowSettings* window(std::string_view label) const;
};

// The policy text served with every page before its nonces and hashes are added. Beyond the
// policy's own eleven directives it ends in "frame-ancestors 'none'": no page of ours shows in
// a frame, so a frame inside a window is never of our origin and cannot call the shell.
std::string content_security_policy();

// The foreign origins ("https://host") whose pages ours may show in a frame: frame-src less 'self'.
std::vector<std::string> frame_origins();

// Builds the manifest from constants; the asset table is copied into a box the manifest owns.
// `own_commands` are the program's own commands, granted to the window "main". A constant that
// does not parse panics (support::panic).
AppManifest build_app_context(const EmbeddedAssetTable& assets, std::span<const OwnCommand> own_commands);

// The body of the context-creation thread.
AppManifest context_thread_body(const EmbeddedAssetTable& assets, std::span<const OwnCommand> own_commands);

}  // namespace quillmar::manifest
