#pragma once
// The IPC command table, assembled from one part per area. Each area's file
// (commands_<area>.cpp) decodes its commands' arguments and calls their command functions.
// The table is the one list of the program's own commands: the dispatcher's names, the grants
// of the window "main" (manifest::build_permission_table) and the name a logged command is
// recorded under all come from it.
//
//   {"resolve_steam_app_executable", kLaunchGame,
//    [](const CommandArgs& args, CommandContext&) -> std::optional<CommandResult> {
//        std::uint32_t id = ...read_u32(args, "steamAppId")...;     // arguments first, outside the span
//        return to_reply(logged<Path>(args, [&] { return find(id); }));   // recorded as args.command
//    }},
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "diagnostics/instrument.hpp"
#include "main/command_args.hpp"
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
    // For the asynchronous command: replies once, from any thread. `args` does not outlive
    // the entry's run, so a task copies what it needs (the body) before run returns.
    std::function<void(CommandResult)> respond_later;
};

struct CommandEntry {
    std::string_view name;
    // The program's own permission that grants the command to the window "main".
    std::string_view permission;
    // The reply, or none when the command replies later through ctx.respond_later.
    std::function<std::optional<CommandResult>(const CommandArgs&, CommandContext&)> run;
};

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

// A logged command's function: `body` recorded, timed and logged under the command's table name.
template <class T, class Body>
Result<T> logged(const CommandArgs& args, Body&& body) {
    return diagnostics::instrument_command<T>(args.command, std::forward<Body>(body));
}

}  // namespace quillmar::main_app
