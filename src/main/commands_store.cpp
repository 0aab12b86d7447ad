// The Steam and store resolvers: argument decoding and the instrumented command functions.
#include "main/command_table.hpp"
#include "steam_install/find_steam_app_executable.hpp"
#include "store_install_resolve/resolve_store_executable.hpp"
#include "store_install_resolve/resolve_store_payload.hpp"

namespace quillmar::main_app {

namespace {

using Path = std::optional<std::string>;

CommandResult resolve_steam_app_executable(const CommandArgs& args, std::uint32_t steam_app_id) {
    return to_reply(
        logged<Path>(args, [&]() -> Result<Path> { return steam_install::find_steam_app_executable(steam_app_id); }));
}

CommandResult resolve_store_executable(const CommandArgs& args,
                                       const store_install_resolve::ResolveStoreExePayload& payload) {
    return to_reply(logged<Path>(args, [&]() -> Result<Path> {
        return store_install_resolve::resolve_store_executable(payload);
    }));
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
        {"resolve_steam_app_executable", kLaunchGame,
         [](const CommandArgs& args, CommandContext&) -> std::optional<CommandResult> {
             Result<std::uint32_t> id = read_u32(args, "steamAppId");
             if (!id) return CommandResult(std::move(id).take_error());
             return resolve_steam_app_executable(args, *id);
         }},
        {"resolve_store_executable", kLaunchGame,
         [](const CommandArgs& args, CommandContext&) -> std::optional<CommandResult> {
             auto payload = read_store_payload(args);
             if (!payload) return CommandResult(std::move(payload).take_error());
             return main_app::resolve_store_executable(args, *payload);
         }},
    };
}

}  // namespace quillmar::main_app
