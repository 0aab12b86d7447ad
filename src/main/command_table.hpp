#pragma once
// The IPC command table, assembled from one part per area. Each area's file
// (commands_<area>.cpp) reads its commands' arguments and binds them to the commands' bodies.
// The table is the one list of the program's own commands: the dispatcher's names, the grants
// of the window "main" (manifest::build_permission_table), whether a command is recorded, timed
// and logged, and the name it is recorded under all come from it.
//
//   {"resolve_steam_app_executable", kLaunchGame, Logged::yes,
//    [](const CommandArgs& args, const CommandContext&) -> BoundCommand {
//        std::uint32_t id = QM_TRY(read_u32(args, "steamAppId"));   // outside the span
//        return [id] { return path_reply(find(id)); };               // the span, under the entry's name
//    },
//    Lane::stores},                                                  // the thread it runs on
//
// The dispatcher (main/dispatch.hpp) hands the call to the entry's lane, which binds, then runs
// the body, wrapped in diagnostics::instrument_command when the entry is logged.
#include <functional>
#include <string_view>
#include <vector>

#include "main/command_args.hpp"
#include "main/command_lanes.hpp"
#include "manifest/permissions.hpp"

namespace quillmar::offline_store {
struct OfflineDb;
}
namespace quillmar::process_snapshot {
struct ProcessSnapshotCache;
}
namespace quillmar::webview {
class App;
}

namespace quillmar::main_app {

struct CommandContext {
    offline_store::OfflineDb* offline_db = nullptr;                  // managed state "state"
    process_snapshot::ProcessSnapshotCache* snapshot_cache = nullptr;  // managed state "cache"
    webview::App* app = nullptr;                                       // the application handle
};

// A command's body with the call's arguments bound to it: everything the command does once its
// arguments are read. It owns what it captured, so it may outlive the call's arguments.
using CommandBody = std::function<CommandResult()>;
// What an entry's bind gives: the bound body, or the first argument error.
using BoundCommand = Result<CommandBody>;

// Whether the body is recorded as the last invoked command, timed and logged under the
// command's name (diagnostics::instrument_command).
enum class Logged : bool { no, yes };

struct CommandEntry {
    std::string_view name;
    // The program's own permission that grants the command to the window "main".
    std::string_view permission;
    Logged logged;
    // Reads the arguments and takes the managed state, in the order the command lists them, and
    // binds them to the body; the first argument that cannot be read is the call's error. Nothing
    // of the command runs here: a call that fails here leaves no breadcrumb and no record.
    std::function<BoundCommand(const CommandArgs&, const CommandContext&)> bind;
    // Where the call runs: the dispatcher returns at once, and the lane reads the arguments,
    // runs the body and replies. Every command of the program's table names its lane.
    Lane lane = Lane::caller;
};

// The bind of a command that reads no arguments and no managed state.
template <class Body>
auto no_arguments(Body body) {
    return [body](const CommandArgs&, const CommandContext&) -> BoundCommand { return CommandBody(body); };
}

// The bind of a command that reads one argument (`read(args, key)`, one of command_args.hpp's
// readers) and no managed state; the body gets the value.
//
//   {"open_url_in_system_browser", ..., one_argument(read_text, "url", [](const std::string& url) {...}), ...}
template <class Read, class Body>
auto one_argument(Read read, std::string_view key, Body body) {
    return [read, key, body](const CommandArgs& args, const CommandContext&) -> BoundCommand {
        auto value = QM_TRY(read(args, key));
        return CommandBody([value = std::move(value), body] { return body(value); });
    };
}

std::vector<CommandEntry> diagnostics_commands();     // diag_*, export, URLs, startup preferences
std::vector<CommandEntry> file_commands();            // is_existing_file_path
std::vector<CommandEntry> game_commands();            // launch_game and the process checks
std::vector<CommandEntry> store_commands();           // the Steam and store resolvers
std::vector<CommandEntry> artwork_commands();         // cache_game_artwork
std::vector<CommandEntry> offline_commands();         // offline_*
std::vector<CommandEntry> auth_commands();            // auth_*
std::vector<CommandEntry> signin_request_commands();  // Steam start URL, Epic code exchange
std::vector<CommandEntry> oauth_commands();           // open_oauth_window

// Every entry, in table order.
const std::vector<CommandEntry>& command_table();

// The command and permission of every entry, in table order, for the grant table.
std::vector<manifest::OwnCommand> own_commands();

// The permissions the entries name (each allows its commands in table order).
inline constexpr std::string_view kCacheGameArtwork = "allow-cache-game-artwork";
inline constexpr std::string_view kDiagnostics = "allow-diagnostics";
inline constexpr std::string_view kEpicOAuthExchange = "allow-epic-oauth-exchange";
inline constexpr std::string_view kLaunchGame = "allow-launch-game";
inline constexpr std::string_view kLocalGameChecks = "allow-local-game-checks";
inline constexpr std::string_view kOfflineStore = "allow-offline-store";
inline constexpr std::string_view kOpenSystemBrowser = "allow-open-system-browser";
inline constexpr std::string_view kSecureAuthStorage = "allow-secure-auth-storage";
inline constexpr std::string_view kStartupPreferences = "allow-startup-preferences";
inline constexpr std::string_view kSteamOpenIdStart = "allow-steam-openid-start";

}  // namespace quillmar::main_app
