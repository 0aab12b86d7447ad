// The Steam and store resolvers: argument decoding and the bodies. Each replies the path found,
// or null.
#include "main/command_table.hpp"
#include "steam_install/find_steam_app_executable.hpp"
#include "store_install_resolve/resolve_store_executable.hpp"
#include "store_install_resolve/resolve_store_payload.hpp"

namespace quillmar::main_app {

std::vector<CommandEntry> store_commands() {
    using store_install_resolve::ResolveStoreExePayload;
    return {
        {"resolve_steam_app_executable", kLaunchGame, Logged::yes,
         bind_command(arg(read_u32, "steamAppId"),
                      [](std::uint32_t id) { return steam_install::find_steam_app_executable(id); }),
         Lane::stores},
        // Its reader names the enum and its kinds, also for a value that is no record.
        {"resolve_store_executable", kLaunchGame, Logged::yes,
         bind_command(record_arg<ResolveStoreExePayload>("payload", store_install_resolve::decode_resolve_store_payload,
                                                         NonRecord::to_reader),
                      [](const ResolveStoreExePayload& payload) {
                          return store_install_resolve::resolve_store_executable(payload);
                      }),
         Lane::stores},
    };
}

}  // namespace quillmar::main_app
