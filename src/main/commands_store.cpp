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

// The payload's own reader names the enum and its kinds; read_record would name a generic
// record instead, so it is used only for the missing-key and bytes answers.
Result<store_install_resolve::ResolveStoreExePayload> read_store_payload(const CommandArgs& args) {
    if (!args.body || !args.body->is_object() || !args.body->contains("payload")) {
        return std::move(read_record(args, "payload")).take_error();
    }
    auto decoded = store_install_resolve::decode_resolve_store_payload(args.body->at("payload"));
    if (!decoded) return err(arg_error(args.command, "payload", decoded.error()));
    return decoded;
}

}  // namespace

std::vector<CommandEntry> store_commands() {
    return {
        {"resolve_steam_app_executable", kLaunchGame, Logged::yes,
         [](const CommandArgs& args, const CommandContext&) -> BoundCommand {
             std::uint32_t id = QM_TRY(read_u32(args, "steamAppId"));
             return [id] { return path_reply(steam_install::find_steam_app_executable(id)); };
         },
         Lane::stores},
        {"resolve_store_executable", kLaunchGame, Logged::yes,
         [](const CommandArgs& args, const CommandContext&) -> BoundCommand {
             store_install_resolve::ResolveStoreExePayload payload = QM_TRY(read_store_payload(args));
             return [payload] { return path_reply(store_install_resolve::resolve_store_executable(payload)); };
         },
         Lane::stores},
    };
}

}  // namespace quillmar::main_app
