// The Steam and store resolvers: argument decoding and the bodies.
#include "main/command_table.hpp"
#include "steam_install/find_steam_app_executable.hpp"
#include "store_install_resolve/resolve_store_executable.hpp"
#include "store_install_resolve/resolve_store_payload.hpp"

namespace quillmar::main_app {

namespace {

// A path found, or null.
CommandResult path_reply(const std::optional<std::string>& path) {
    return path ? OrderedJson(*path) : OrderedJson(nullptr);
}

}  // namespace

std::vector<CommandEntry> store_commands() {
    return {
        {"resolve_steam_app_executable", kLaunchGame, Logged::yes,
         one_argument(read_u32, "steamAppId",
                      [](std::uint32_t id) { return path_reply(steam_install::find_steam_app_executable(id)); }),
         Lane::stores},
        {"resolve_store_executable", kLaunchGame, Logged::yes,
         [](const CommandArgs& args, const CommandContext&) -> BoundCommand {
             // Its reader names the enum and its kinds, also for a value that is no record.
             auto payload = QM_TRY(read_record_arg<store_install_resolve::ResolveStoreExePayload>(
                 args, "payload", store_install_resolve::decode_resolve_store_payload, NonRecord::to_reader));
             return [payload] { return path_reply(store_install_resolve::resolve_store_executable(payload)); };
         },
         Lane::stores},
    };
}

}  // namespace quillmar::main_app
