/*
 * Joins the commands of each area into one table and hands commands the managed state they ask
 * for. The table is built on first use and then shared, so the permission list derived from it
 * names the same commands.
 */
#include "main/command_table.hpp"

namespace quillmar::main_app {

Result<std::reference_wrapper<offline_store::OfflineDb>> OfflineStoreState::operator()(const CommandArgs&,
                                                                                     const CommandContext& ctx) const {
    // Missing state becomes an error while the call is bound, so the body is never reached with a
    // null store.
    if (!ctx.offline_db) return err("state not managed for field `state` on command: OfflineDb");
    return std::ref(*ctx.offline_db);
}

Result<std::reference_wrapper<process_snapshot::ProcessSnapshotCache>> SnapshotCacheState::operator()(
    const CommandArgs&, const CommandContext& ctx) const {
    if (!ctx.snapshot_cache) return err("state not managed for field `cache` on command: ProcessSnapshotCache");
    return std::ref(*ctx.snapshot_cache);
}

const std::vector<CommandEntry>& command_table() {
    static const std::vector<CommandEntry> table = [] {
        std::vector<CommandEntry> all;
        // The order of this list is the table's order, which own_commands passes on unchanged.
        for (auto part : {diagnostics_commands, file_commands, game_commands, store_commands,
                          artwork_commands, offline_commands, auth_commands, signin_request_commands,
                          oauth_commands}) {
            auto entries = part();
            for (auto& e : entries) all.push_back(std::move(e));
        }
        return all;
    }();
    return table;
}

std::vector<manifest::OwnCommand> own_commands() {
    std::vector<manifest::OwnCommand> out;
    for (const CommandEntry& e : command_table()) out.push_back({.command = e.name, .permission = e.permission});
    return out;
}

}  // namespace quillmar::main_app
