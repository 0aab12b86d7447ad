#include "main/command_table.hpp"

namespace quillmar::main_app {

const std::vector<CommandEntry>& command_table() {
    static const std::vector<CommandEntry> table = [] {
        std::vector<CommandEntry> all;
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
