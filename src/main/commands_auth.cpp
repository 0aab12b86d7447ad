#include "commands/secrets_store/token_commands.hpp"
#include "main/command_table.hpp"

namespace quillmar::main_app {

namespace secrets = commands::secrets_store;

std::vector<CommandEntry> auth_commands() {
    using Run = std::optional<CommandResult>;
    return {
        {"auth_get_token", kSecureAuthStorage, [](const CommandArgs&, CommandContext&) -> Run { return to_reply(secrets::auth_get_token()); }},
        {"auth_set_token", kSecureAuthStorage,
         [](const CommandArgs& args, CommandContext&) -> Run {
             auto token = read_text(args, "token");
             if (!token) return CommandResult(std::move(token).take_error());
             return to_reply(secrets::auth_set_token(*token));
         }},
        {"auth_clear_token", kSecureAuthStorage, [](const CommandArgs&, CommandContext&) -> Run { return to_reply(secrets::auth_clear_token()); }},
        {"auth_get_refresh_token", kSecureAuthStorage,
         [](const CommandArgs&, CommandContext&) -> Run { return to_reply(secrets::auth_get_refresh_token()); }},
        {"auth_set_refresh_token", kSecureAuthStorage,
         [](const CommandArgs& args, CommandContext&) -> Run {
             auto token = read_text(args, "token");
             if (!token) return CommandResult(std::move(token).take_error());
             return to_reply(secrets::auth_set_refresh_token(*token));
         }},
        {"auth_clear_refresh_token", kSecureAuthStorage,
         [](const CommandArgs&, CommandContext&) -> Run { return to_reply(secrets::auth_clear_refresh_token()); }},
    };
}

}  // namespace quillmar::main_app
