/*
 * Assembles the application's configuration from compiled-in constants and reads parts of it back.
 * build_app_context fills one manifest step by step: window, policy, development server address,
 * plugin settings, assets, version, then permissions, from which the grants are resolved. The
 * plugin settings are nested JSON, and the reader methods walk the same key paths that
 * plugin_settings writes, so a key renamed on one side only makes its reader return an empty
 * result. The foreign frame origins have a single source, used both for the policy text and for
 * callers that ask for them.
 */
#include "manifest/app_manifest.hpp"

#include <charconv>
#include <string_view>

#include <quillmar/build_settings.hpp>

#include "manifest/origins.hpp"
#include "support/panic.hpp"

namespace quillmar::manifest {
namespace bs = build_settings;

namespace {

std::string join_directive(std::string_view name, const std::vector<std::string>& sources) {
    std::string out(name);
    for (const auto& s : sources) {
        out += ' ';
        out += s;
    }
    return out;
}

std::string https(std::string_view host) { return "https://" + std::string(host); }
std::string any_subdomain(std::string_view scheme, std::string_view domain) {
    return std::string(scheme) + "://*." + std::string(domain);
}

std::optional<DevServerUrl> parse_dev_server_url(std::string_view text) {
    DevServerUrl url;
    std::size_t sep = text.find("://");
    if (sep == std::string_view::npos || sep == 0) return std::nullopt;
    url.scheme = std::string(text.substr(0, sep));
    std::string_view rest = text.substr(sep + 3);
    std::size_t slash = rest.find('/');
    // Without a slash the count is npos, so the whole rest is the authority and the path becomes
    // "/".
    std::string_view authority = rest.substr(0, slash);
    url.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    std::size_t colon = authority.rfind(':');
    std::string_view host = authority.substr(0, colon);
    // Only lower-case letters, digits, dots and hyphens pass, so user info ("me@host"), upper case
    // and bracketed IPv6 addresses are refused.
    if (host.empty() || host.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.-") != std::string_view::npos)
        return std::nullopt;
    url.host = std::string(host);
    if (colon == std::string_view::npos) {
        url.port = url.scheme == "https" ? 443 : 80;
    } else {
        std::string_view port = authority.substr(colon + 1);
        unsigned v = 0;
        auto [p, ec] = std::from_chars(port.data(), port.data() + port.size(), v);
        // from_chars stops at the first non-digit, so the end pointer must be checked too, or
        // "3001x" would pass as 3001. The range test comes before the cast to 16 bits, which would
        // turn 65537 into 1.
        if (port.empty() || ec != std::errc{} || p != port.data() + port.size() || v == 0 || v > 65535)
            return std::nullopt;
        url.port = static_cast<std::uint16_t>(v);
    }
    return url;
}

WindowSettings main_window() {
    WindowSettings w;
    w.label = std::string(kMainWindowLabel);
    w.title = "Quillmar";
    w.url = "index.html";
    w.inner_size = {1280, 800};
    // The starting size must not fall below this: 1280 is above 1024 and 800 above 768.
    w.min_inner_size = LogicalSize{1024, 768};
    w.decorations = false;  // the web UI draws its own title bar and window buttons
    return w;
}

PluginSettings plugin_settings() {
    PluginSettings plugins;
    plugins["deep-link"] = Json{{"desktop", Json{{"schemes", Json::array({"quillmar"})}}}};
    plugins["updater"] = Json{
        {"endpoints", Json::array({std::string(bs::kApiOrigin) + "/public/desktop-updater/latest.json"})},
        {"pubkey", bs::kUpdaterPubkey},
        {"windows", Json{{"installMode", "passive"}}},
    };
    return plugins;
}

// Anything but an array gives an empty list, and items that are not strings are dropped without an
// error.
std::vector<std::string> string_list(const Json& v) {
    std::vector<std::string> out;
    if (!v.is_array()) return out;
    for (const auto& item : v)
        if (item.is_string()) out.push_back(item.get<std::string>());
    return out;
}

// Follows `path` one key at a time from the plugin's own entry and gives null as soon as a level
// is not an object or lacks the key. The result points into `plugins`, so it holds only while that
// entry stays unchanged.
const Json* plugin_member(const PluginSettings& plugins, const std::string& plugin,
                          std::initializer_list<const char*> path) {
    auto it = plugins.find(plugin);
    if (it == plugins.end()) return nullptr;
    const Json* cur = &it->second;
    for (const char* key : path) {
        if (!cur->is_object() || !cur->contains(key)) return nullptr;
        cur = &(*cur)[key];
    }
    return cur;
}

}  // namespace

std::vector<std::string> frame_origins() { return {https(bs::kCaptchaHost)}; }

std::string content_security_policy() {
    // A bare scheme is a valid policy source only with its colon.
    const std::string app_scheme_source = std::string(kAppScheme) + ":";
    const std::string signin = bs::kSigninServiceDomain;
    std::vector<std::string> frame_sources{"'self'"};
    // Taken from frame_origins so that the policy and that function cannot name different hosts.
    for (auto& o : frame_origins()) frame_sources.push_back(std::move(o));
    // base-uri, form-action and frame-ancestors do not fall back to default-src, so dropping one
    // of them would lift its restriction instead of leaving it to the default.
    const std::string directives[] = {
        join_directive("default-src", {"'self'", "ipc:", std::string(kIpcHttpOrigin), std::string(kIpcHttpsOrigin),
                                       app_scheme_source}),
        join_directive("base-uri", {"'self'"}),
        join_directive("form-action", {"'self'"}),
        join_directive("object-src", {"'none'"}),
        join_directive("img-src", {"'self'", "asset:", std::string(kAssetHttpOrigin), std::string(kAssetHttpsOrigin),
                                   "https:", "data:", "blob:", std::string(kDevServerOrigin)}),
        join_directive("media-src", {"'self'", "asset:", std::string(kAssetHttpOrigin), "https:"}),
        join_directive("connect-src",
                       {"'self'", "ipc:", std::string(kIpcHttpOrigin), std::string(kIpcHttpsOrigin),
                        "http://127.0.0.1:*", "http://localhost:*", "ws://127.0.0.1:*", "ws://localhost:*",
                        std::string(bs::kApiOrigin), any_subdomain("https", signin), any_subdomain("wss", signin),
                        any_subdomain("https", bs::kSteamStaticCdnDomain),
                        any_subdomain("https", bs::kSteamImageCdnDomain), https(bs::kGameDbImageHost),
                        https(bs::kCaptchaHost)}),
        join_directive("script-src", {"'self'", "'unsafe-inline'", https(bs::kCaptchaHost)}),
        join_directive("style-src", {"'self'", "'unsafe-inline'"}),
        join_directive("font-src", {"'self'", "https:", "data:"}),
        join_directive("frame-src", frame_sources),
        join_directive("frame-ancestors", {"'none'"}),
    };
    std::string out;
    for (const auto& d : directives) {
        // Written before each directive but the first, so the text neither starts nor ends with a
        // separator.
        if (!out.empty()) out += "; ";
        out += d;
    }
    return out;
}

std::vector<std::string> AppManifest::deep_link_schemes() const {
    const Json* v = plugin_member(plugins, "deep-link", {"desktop", "schemes"});
    return v ? string_list(*v) : std::vector<std::string>{};
}

std::vector<std::string> AppManifest::updater_endpoints() const {
    const Json* v = plugin_member(plugins, "updater", {"endpoints"});
    return v ? string_list(*v) : std::vector<std::string>{};
}

// A missing key and a value that is not a string both come back as empty text, so callers cannot
// tell them from a key that is set but empty.
std::string AppManifest::updater_pubkey() const {
    const Json* v = plugin_member(plugins, "updater", {"pubkey"});
    return v && v->is_string() ? v->get<std::string>() : std::string{};
}

std::string AppManifest::updater_install_mode() const {
    const Json* v = plugin_member(plugins, "updater", {"windows", "installMode"});
    return v && v->is_string() ? v->get<std::string>() : std::string{};
}

// Labels are compared exactly and the first match wins. The pointer refers into `windows`, so
// adding or removing windows can invalidate it.
const WindowSettings* AppManifest::window(std::string_view label) const {
    for (const auto& w : windows)
        if (w.label == label) return &w;
    return nullptr;
}

AppManifest build_app_context(const EmbeddedAssetTable& assets, std::span<const OwnCommand> own_commands) {
    AppManifest m;
    m.product_name = "Quillmar";
    m.version = "1.1.0";
    m.identifier = "com.quillmar.desktop";

    // Pushed first, so windows.front() is the main window.
    m.windows.push_back(main_window());

    m.security.csp = content_security_policy();

    // The address is a constant, so a failed parse is a mistake in the source and stops start-up
    // rather than being reported to the caller.
    auto dev_url = parse_dev_server_url(kDevServerUrl);
    if (!dev_url) support::panic("the development server address does not parse: " + std::string(kDevServerUrl));
    m.development.dev_url = *dev_url;
    m.development.frontend_dist = "desktop-ui/dist";
    m.packaging.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                         "icons/icon.ico"};

    m.plugins = plugin_settings();

    // Copies only the table's spans; the entries they refer to stay where they are. The box keeps
    // the table at one address when the manifest is moved, and makes the manifest movable but not
    // copyable.
    m.assets = std::make_unique<const EmbeddedAssetTable>(assets);

    // The same text as m.version above; the two must be changed together.
    auto version = parse_semantic_version("1.1.0");
    if (!version) support::panic("the package version does not parse");
    m.package = PackageMetadata{"Quillmar", *version, "", "Quillmar desktop shell", "quillmar-desktop"};

    m.permissions = build_permission_table(own_commands);
    // Needs the finished permission table, both to build the default capability and to resolve it.
    m.grants = resolve_grants(m.permissions, default_capability(m.permissions));

    m.default_window_icon = default_window_icon();
    return m;
}

// `assets` and the storage behind `own_commands` are only referred to here, so they must stay
// alive until the thread's work is done.
AppManifest context_thread_body(const EmbeddedAssetTable& assets, std::span<const OwnCommand> own_commands) {
    return build_app_context(assets, own_commands);
}

}  // namespace quillmar::manifest
