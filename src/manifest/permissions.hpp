#pragma once
// Which IPC commands a page may call, and from where. The permission table names permissions
// (the program's own under "__app-acl__", the framework's per plugin); the one capability
// "default" picks some of them for the window "main" on our own pages; the grant table is what
// that resolves to and the only thing consulted per call.
//
// The program's own commands and the permission of each come from the command table
// (main_app::own_commands()); the framework's plugins are listed here.
//
//   auto table = manifest::build_permission_table(main_app::own_commands());
//   auto grants = manifest::resolve_grants(table, manifest::default_capability(table));
//   Status s = manifest::check_command(grants, {.command = "auth_get_token",
//                                               .window_label = "main", .origin = origin});
//   // s.error() == "Command auth_get_token not allowed by ACL" when refused
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace quillmar::manifest {

inline constexpr std::string_view kAppAclKey = "__app-acl__";
// By this command a page collects what a command streams to it; it needs no grant.
inline constexpr std::string_view kChannelFetchCommand = "plugin:channel|fetch";

// A shell-style wildcard pattern ("*", "?", "[...]" with "!" or "^" negation), matched against
// a whole label, case-sensitively.
struct GlobPattern {
    std::string text;
};
// None when the pattern does not compile (an unclosed "[" or a trailing "\").
std::optional<GlobPattern> compile_glob(std::string_view text);
bool glob_matches(const GlobPattern& pattern, std::string_view label);

struct CommandPermission {
    std::string identifier;
    std::vector<std::string> allowed_commands;
    std::vector<std::string> denied_commands;
};

struct PermissionSet {
    std::string identifier;
    std::string description;
    // Identifiers in the same manifest, or "<manifest key>:<identifier>" for another one.
    std::vector<std::string> members;
};

struct PermissionManifest {
    std::optional<PermissionSet> default_set;
    std::map<std::string, CommandPermission> permissions;
    std::map<std::string, PermissionSet> permission_sets;
};

using PermissionTable = std::map<std::string, PermissionManifest>;

struct Capability {
    std::string identifier;
    std::vector<std::string> windows;   // window label patterns
    std::vector<std::string> webviews;  // webview label patterns
    bool local = true;                  // our own pages
    std::vector<std::string> remote_urls;
    // "<manifest key>:<permission or set>"; a bare identifier names the program's own.
    std::vector<std::string> permissions;
};

enum class OriginKind { local, remote };

struct GrantEntry {
    OriginKind origin = OriginKind::local;
    std::string remote_url_pattern;  // only for remote entries
    std::vector<GlobPattern> windows;
    std::vector<GlobPattern> webviews;
    std::optional<std::string> scope_id;
};

struct GrantTable {
    std::map<std::string, std::vector<GrantEntry>> allowed;
    std::map<std::string, std::vector<GrantEntry>> denied;
    bool has_app_acl = false;
};

// One of the program's own commands and the own permission ("allow-...") that allows it.
struct OwnCommand {
    std::string_view command;
    std::string_view permission;
};

// The own manifest allows each command by its permission, commands in the order given.
PermissionTable build_permission_table(std::span<const OwnCommand> own_commands);
// The capability of the window "main": the framework's grants and every own permission of `table`.
Capability default_capability(const PermissionTable& table);
// Resolves every permission entry of the capability (sets recursively). A name that resolves to
// nothing or a label pattern that does not compile is a programming error and panics.
GrantTable resolve_grants(const PermissionTable& table, const Capability& capability);

// The key of a framework command: "plugin:" + plugin + "|" + command, where the plugin is the
// manifest key without "core:" ("core:window" -> "plugin:window|close").
std::string framework_command_key(std::string_view manifest_key, std::string_view command);

struct CommandCall {
    std::string_view command{};       // as the page sent it, "plugin:" prefix included
    std::string_view window_label{};  // the calling web view's window
    std::string_view webview_label{};
    // The request's Origin header. Our own pages are recognised from it, never from the URL the
    // window says it shows: a frame of another site inside our window has its own Origin.
    std::string_view origin{};
};

// True when `origin` is the origin under which our embedded pages are served.
bool is_local_origin(std::string_view origin);

// Ok when the call may go on; otherwise "Command <name> not allowed by ACL".
Status check_command(const GrantTable& grants, const CommandCall& call);

}  // namespace quillmar::manifest
