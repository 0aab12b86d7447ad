#pragma once
// The IPC command table, assembled from one part per area. Each area's file
// (commands_<area>.cpp) decodes its commands' arguments and calls their command functions.
// A command is in the table only once its body exists: unknown names get the framework's
// command-not-found answer.
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "main/command_args.hpp"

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

}  // namespace quillmar::main_app
