/*
 * Turns lists of commands into per-command grants and decides for each IPC call whether it may go
 * on. build_permission_table makes one manifest for the program's own commands, one for "core" and
 * one per entry of kPluginManifests; default_capability picks references into that table;
 * resolve_grants follows them through nested sets and files a grant entry under each command key.
 * check_command then needs only the resulting GrantTable: it looks up the key, compares origin and
 * labels, and lets a deny entry win over an allow entry. Unknown names and bad label patterns
 * panic during resolving, before any call is checked.
 */
#include "manifest/permissions.hpp"

#include <algorithm>
#include <initializer_list>

#include "manifest/origins.hpp"
#include "support/panic.hpp"

namespace quillmar::manifest {
namespace {

// Each name in defaults must also appear in commands: the default set refers to "allow-"
// identifiers that are made from commands alone, and Resolver::resolve panics on one that does not
// exist. The lists do not own their elements; the backing arrays last as long as the
// namespace-scope table below.
struct PluginManifest {
    const char* key;
    std::initializer_list<const char*> commands;  // every command of the plugin
    std::initializer_list<const char*> defaults;  // the commands its default set allows
};

// Serves both as the window plugin's default list and as the head of its full command list, so a
// default cannot be missing from the commands. There is no trailing comma because the place of use
// supplies it.
#define QM_WINDOW_DEFAULTS                                                                                      \
    "available_monitors", "current_monitor", "cursor_position", "get_all_windows", "inner_position", "inner_size", \
        "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",  \
        "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized", "is_resizable",        \
        "is_visible", "monitor_from_point", "outer_position", "outer_size", "primary_monitor", "scale_factor",      \
        "theme", "title"
// The menu, tray and notification lists are used as commands and defaults alike, so a name added
// to one of them is also granted by default_capability, through "core:default" or
// "notification:default".
#define QM_MENU_COMMANDS                                                                                         \
    "append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup", "prepend",   \
        "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",                 \
        "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon", "set_text", \
        "text"
#define QM_TRAY_COMMANDS                                                                                       \
    "get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",                          \
        "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"
#define QM_NOTIFICATION_COMMANDS                                                                                 \
    "batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active", "get_pending",      \
        "is_permission_granted", "list_channels", "notify", "permission_state", "register_action_types",          \
        "register_listener", "remove_active", "request_permission", "show"

// Our framework's plugins. Window commands beyond the granted ones (set_title, set_size, ...)
// exist so that their refusal is a decision of the grants, not an unknown name.
const PluginManifest kPluginManifests[] = {
    {"core:app",
     {"version", "name", "framework_version", "identifier", "bundle_type", "register_listener", "remove_listener",
      "app_show", "app_hide", "default_window_icon", "set_app_theme", "fetch_data_store_identifiers",
      "remove_data_store", "set_dock_visibility"},
     {"version", "name", "framework_version", "identifier", "bundle_type", "register_listener", "remove_listener"}},
    {"core:event", {"listen", "unlisten", "emit", "emit_to"}, {"listen", "unlisten", "emit", "emit_to"}},
    {"core:image", {"new", "from_bytes", "from_path", "rgba", "size"}, {"new", "from_bytes", "from_path", "rgba", "size"}},
    {"core:menu", {QM_MENU_COMMANDS}, {QM_MENU_COMMANDS}},
    {"core:path",
     {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"},
     {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"}},
    {"core:resources", {"close"}, {"close"}},
    {"core:tray", {QM_TRAY_COMMANDS}, {QM_TRAY_COMMANDS}},
    {"core:webview",
     {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools", "create_webview",
      "create_webview_window", "webview_close", "set_webview_size", "set_webview_position", "set_webview_focus",
      "set_webview_zoom", "webview_hide", "webview_show", "print", "reparent", "clear_all_browsing_data",
      "set_webview_background_color", "set_webview_auto_resize"},
     {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
    {"core:window",
     {QM_WINDOW_DEFAULTS, "close", "hide", "show", "minimize", "start_dragging", "toggle_maximize", "set_title",
      "set_size", "set_position", "set_fullscreen", "set_focus", "set_decorations", "maximize", "unmaximize",
      "unminimize", "destroy", "create", "center", "set_always_on_top", "set_resizable", "set_min_size",
      "set_max_size", "set_icon", "set_skip_taskbar", "set_cursor_icon", "set_cursor_position",
      "set_cursor_visible", "set_ignore_cursor_events", "set_shadow", "set_theme", "set_enabled",
      "request_user_attention", "set_progress_bar", "set_badge_count", "set_content_protected", "set_closable",
      "set_maximizable", "set_minimizable", "set_always_on_bottom", "set_visible_on_all_workspaces",
      "set_title_bar_style", "set_size_constraints", "set_background_color", "set_overlay_icon",
      "set_effects", "set_cursor_grab", "set_focusable", "start_resize_dragging", "is_bottom", "activate"},
     {QM_WINDOW_DEFAULTS}},
    {"deep-link", {"get_current", "register", "unregister", "is_registered"}, {"get_current"}},
    {"notification", {QM_NOTIFICATION_COMMANDS}, {QM_NOTIFICATION_COMMANDS}},
    {"process", {"exit", "restart"}, {"exit", "restart"}},
    {"updater", {"check", "download", "install", "download_and_install"}, {"check", "download", "install", "download_and_install"}},
};

// Only permission identifiers use dashes: "start_dragging" becomes "allow-start-dragging" there,
// while the grant key keeps the underscore, as in "plugin:window|start_dragging".
std::string dashed(std::string_view command) {
    std::string out(command);
    std::replace(out.begin(), out.end(), '_', '-');
    return out;
}

CommandPermission single(std::string identifier, std::string_view command, bool allow) {
    CommandPermission p;
    p.identifier = std::move(identifier);
    (allow ? p.allowed_commands : p.denied_commands).emplace_back(command);
    return p;
}

// Matches pattern[pi..] against text[ti..]; "*" backtracks over the last star only.
bool glob_match_from(std::string_view p, std::string_view s) {
    // star_p is the pattern position after the last "*" and star_s the text position up to which
    // that star has consumed; npos means no star has been seen, so a mismatch is final.
    std::size_t pi = 0, si = 0, star_p = std::string_view::npos, star_s = 0;
    // Tests one character against a bracket class. The caller passes a copy of its position, so a
    // failed test leaves the pattern position where it was.
    auto class_match = [&](std::size_t& i, char c) {
        // p[i] == '['; advances i past the class. The pattern was validated at compile time.
        std::size_t j = i + 1;
        bool negate = j < p.size() && (p[j] == '!' || p[j] == '^');
        if (negate) ++j;
        bool matched = false;
        bool first = true;
        // The first member is taken even if it is "]", the same rule compile_glob applies, so both
        // agree on where the class ends.
        while (j < p.size() && (first || p[j] != ']')) {
            first = false;
            char lo = p[j];
            if (lo == '\\' && j + 1 < p.size()) lo = p[++j];
            char hi = lo;
            // A "-" makes a range only when a member follows it. In "[a-c]" lo is 'a', hi is 'c'
            // and j moves on to 'c'; in "[a-]" the dash stands right before the closing bracket
            // and is a plain member.
            if (j + 2 < p.size() && p[j + 1] == '-' && p[j + 2] != ']') {
                hi = p[j + 2];
                if (hi == '\\' && j + 3 < p.size()) {
                    hi = p[j + 3];
                    ++j;
                }
                j += 2;
            }
            // The comparison is unsigned because char may be signed, which would put bytes from
            // 0x80 up below the ASCII ones and turn ranges around.
            if (static_cast<unsigned char>(c) >= static_cast<unsigned char>(lo) &&
                static_cast<unsigned char>(c) <= static_cast<unsigned char>(hi))
                matched = true;
            ++j;
        }
        i = j + 1;
        return matched != negate;
    };
    while (si < s.size()) {
        if (pi < p.size()) {
            char pc = p[pi];
            if (pc == '*') {
                // The star first matches nothing. For "a*b" against "axbyb" it starts at text
                // index 1, the first 'b' then leaves "yb" over, and the star is extended until the
                // last 'b' ends both pattern and text.
                star_p = ++pi;
                star_s = si;
                continue;
            }
            if (pc == '?') {
                ++pi;
                ++si;
                continue;
            }
            if (pc == '[') {
                std::size_t next = pi;
                if (class_match(next, s[si])) {
                    pi = next;
                    ++si;
                    continue;
                }
            } else {
                // The character after a backslash is compared literally, since the tests for "*",
                // "?" and "[" above saw only the backslash. The step below is then 2, which stays
                // inside the pattern because compile_glob refuses a trailing backslash.
                if (pc == '\\' && pi + 1 < p.size()) pc = p[pi + 1];
                if (pc == s[si]) {
                    pi += p[pi] == '\\' ? 2 : 1;
                    ++si;
                    continue;
                }
            }
        }
        // Reached on a mismatch or when the pattern is used up with text left over. The last star
        // takes one more character and matching resumes right after it; earlier stars need no
        // retry, as the last one can absorb whatever they could have.
        if (star_p == std::string_view::npos) return false;
        pi = star_p;
        si = ++star_s;
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

// Splits at the last colon because manifest keys may contain one: "core:window:allow-close" gives
// "core:window" and "allow-close", and "core:default" gives "core" and "default". A reference
// without a colon stays in own_manifest.
std::pair<std::string, std::string> split_reference(std::string_view ref, std::string_view own_manifest) {
    std::size_t colon = ref.rfind(':');
    if (colon == std::string_view::npos) return {std::string(own_manifest), std::string(ref)};
    return {std::string(ref.substr(0, colon)), std::string(ref.substr(colon + 1))};
}

// Works on references to the table, capability and grants of resolve_grants and must not outlive
// that call. The entry is a finished template that gets copied under each command key it resolves
// to.
struct Resolver {
    const PermissionTable& table;
    const Capability& capability;
    GrantTable& grants;
    GrantEntry entry;

    void add(const std::string& manifest_key, const CommandPermission& permission) {
        // Own commands are filed under their bare name, framework commands under the "plugin:"
        // form, which is how check_command receives them from the page.
        auto key_of = [&](const std::string& command) {
            return manifest_key == kAppAclKey ? command : framework_command_key(manifest_key, command);
        };
        for (const auto& c : permission.allowed_commands) grants.allowed[key_of(c)].push_back(entry);
        for (const auto& c : permission.denied_commands) grants.denied[key_of(c)].push_back(entry);
    }

    // Looks for the default set first, then for a named set, then for a single permission, so a
    // set hides a permission of the same identifier. Reaching one command twice adds a second
    // equal entry, which does not change the outcome of a check.
    void resolve(const std::string& manifest_key, const std::string& identifier, int depth) {
        // The capability's own references start at depth 0. The limit also ends sets that include
        // each other, which would otherwise recurse without end.
        if (depth > 16) support::panic("permission sets nest too deeply at " + manifest_key + ":" + identifier);
        auto m = table.find(manifest_key);
        if (m == table.end()) support::panic("unknown permission manifest " + manifest_key);
        const PermissionManifest& pm = m->second;
        const PermissionSet* set = nullptr;
        if (identifier == "default" && pm.default_set) set = &*pm.default_set;
        if (!set) {
            if (auto s = pm.permission_sets.find(identifier); s != pm.permission_sets.end()) set = &s->second;
        }
        if (set) {
            for (const auto& member : set->members) {
                // A bare member belongs to the manifest that holds the set, not to the program's
                // own. "core:default" thus leads to "core:path:default", whose member "allow-join"
                // is looked up in "core:path".
                auto [mk, id] = split_reference(member, manifest_key);
                resolve(mk, id, depth + 1);
            }
            return;
        }
        auto p = pm.permissions.find(identifier);
        if (p == pm.permissions.end()) support::panic("unknown permission " + manifest_key + ":" + identifier);
        add(manifest_key, p->second);
    }
};

}  // namespace

// Only checks the syntax and keeps the text as it is; glob_match_from interprets it again on each
// match and relies on these checks for its index steps.
std::optional<GlobPattern> compile_glob(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            if (i + 1 == text.size()) return std::nullopt;
            ++i;
        } else if (text[i] == '[') {
            std::size_t j = i + 1;
            if (j < text.size() && (text[j] == '!' || text[j] == '^')) ++j;
            if (j < text.size() && text[j] == ']') ++j;  // a leading "]" is a member
            while (j < text.size() && text[j] != ']') {
                // Skips the escaped character, so "[a\]" has no closing bracket and is refused.
                // The skip can carry j beyond the end, hence the >= below.
                if (text[j] == '\\') ++j;
                ++j;
            }
            if (j >= text.size()) return std::nullopt;
            i = j;
        }
    }
    return GlobPattern{std::string(text)};
}

bool glob_matches(const GlobPattern& pattern, std::string_view label) { return glob_match_from(pattern.text, label); }

std::string framework_command_key(std::string_view manifest_key, std::string_view command) {
    std::string_view plugin = manifest_key;
    if (plugin.starts_with("core:")) plugin.remove_prefix(5);
    return "plugin:" + std::string(plugin) + "|" + std::string(command);
}

// Creates the own manifest even when own_commands is empty, so grants resolved from this table
// have has_app_acl set and own commands without a grant are refused.
PermissionTable build_permission_table(std::span<const OwnCommand> own_commands) {
    PermissionTable table;

    PermissionManifest& own = table[std::string(kAppAclKey)];
    for (const OwnCommand& c : own_commands) {
        // Several commands may share one permission: the map entry is reused and each command is
        // appended to it.
        CommandPermission& cp = own.permissions[std::string(c.permission)];
        cp.identifier = c.permission;
        cp.allowed_commands.emplace_back(c.command);
    }

    PermissionManifest& core = table["core"];
    core.default_set = PermissionSet{"default", "", {}};
    for (const char* member : {"core:path:default", "core:event:default", "core:window:default", "core:webview:default",
                               "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
                               "core:tray:default"})
        core.default_set->members.emplace_back(member);

    for (const auto& plugin : kPluginManifests) {
        PermissionManifest& pm = table[plugin.key];
        for (const char* c : plugin.commands) {
            std::string allow = "allow-" + dashed(c), deny = "deny-" + dashed(c);
            // Every command gets both an allow and a deny permission. Neither has any effect until
            // a capability refers to it.
            pm.permissions[allow] = single(allow, c, true);
            pm.permissions[deny] = single(deny, c, false);
        }
        PermissionSet set{"default", "", {}};
        for (const char* c : plugin.defaults) set.members.push_back("allow-" + dashed(c));
        pm.default_set = std::move(set);
    }
    return table;
}

// Webview patterns stay empty, so the window label "main" alone decides. Some references overlap,
// such as "core:default" and "core:window:default", and only yield duplicate entries.
Capability default_capability(const PermissionTable& table) {
    Capability c;
    c.identifier = "default";
    c.windows = {"main"};
    c.local = true;
    c.permissions = {"core:default",
                     "core:window:default",
                     "core:event:default",
                     "core:window:allow-close",
                     "core:window:allow-hide",
                     "core:window:allow-show",
                     "core:window:allow-minimize",
                     "core:window:allow-start-dragging",
                     "core:window:allow-toggle-maximize",
                     "deep-link:default",
                     "notification:default",
                     "process:default",
                     "updater:default",
                     "process:allow-restart"};
    if (auto own = table.find(std::string(kAppAclKey)); own != table.end()) {
        // Own identifiers go in bare and are sent back to the own manifest by split_reference, so
        // they must not contain a colon.
        for (const auto& [identifier, permission] : own->second.permissions) c.permissions.push_back(identifier);
    }
    return c;
}

GrantTable resolve_grants(const PermissionTable& table, const Capability& capability) {
    GrantTable grants;
    grants.has_app_acl = table.contains(std::string(kAppAclKey));
    GrantEntry entry;
    entry.origin = capability.local ? OriginKind::local : OriginKind::remote;
    for (const auto& w : capability.windows) {
        auto g = compile_glob(w);
        if (!g) support::panic("window label pattern does not compile: " + w);
        entry.windows.push_back(std::move(*g));
    }
    for (const auto& w : capability.webviews) {
        auto g = compile_glob(w);
        if (!g) support::panic("webview label pattern does not compile: " + w);
        entry.webviews.push_back(std::move(*g));
    }
    // The Resolver takes a copy of entry, so origin and label patterns have to be complete by this
    // point.
    Resolver r{table, capability, grants, entry};
    for (const auto& ref : capability.permissions) {
        auto [mk, id] = split_reference(ref, kAppAclKey);
        r.resolve(mk, id, 0);
    }
    return grants;
}

// Compares the whole string: another port, a trailing slash or different letter case makes the
// origin a remote one.
bool is_local_origin(std::string_view origin) { return origin == kAppOrigin; }

namespace {
// The origin kind must agree first; after that one matching window or webview label is enough. An
// entry without any label pattern matches nothing.
bool entry_matches(const GrantEntry& e, bool local, const CommandCall& call) {
    if (local != (e.origin == OriginKind::local)) return false;
    if (!local) {
        auto pattern = compile_glob(e.remote_url_pattern);
        if (!pattern || !glob_matches(*pattern, call.origin)) return false;
    }
    for (const auto& w : e.windows)
        if (glob_matches(w, call.window_label)) return true;
    for (const auto& w : e.webviews)
        if (glob_matches(w, call.webview_label)) return true;
    return false;
}

bool any_match(const std::map<std::string, std::vector<GrantEntry>>& map, bool local, const CommandCall& call) {
    auto it = map.find(std::string(call.command));
    if (it == map.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [&](const GrantEntry& e) { return entry_matches(e, local, call); });
}
}  // namespace

Status check_command(const GrantTable& grants, const CommandCall& call) {
    if (call.command == kChannelFetchCommand) return ok_status();
    const bool local = is_local_origin(call.origin);
    // A matching deny entry overrules any number of allow entries. A command known to the table
    // but not granted, such as "plugin:window|set_title", has no key in either map and is treated
    // like an unknown name.
    const bool granted = !any_match(grants.denied, local, call) && any_match(grants.allowed, local, call);
    // Framework commands always need a grant. Other names need one only if the table had an own
    // manifest.
    if (!granted && (call.command.starts_with("plugin:") || grants.has_app_acl))
        return err("Command " + std::string(call.command) + " not allowed by ACL");
    return ok_status();
}

}  // namespace quillmar::manifest
