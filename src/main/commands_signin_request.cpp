#include "commands/platform/signin_requests.hpp"
#include "main/command_table.hpp"

namespace quillmar::main_app {

namespace signin = commands::platform_commands;

// The reply of the Epic exchange: the result object, or the exchange's error text.
CommandResult respond_epic_exchange_result(Result<signin::EpicExchangeResult> outcome) {
    if (!outcome) return std::move(outcome).take_error();
    return signin::epic_exchange_result_json(*outcome);
}

std::vector<CommandEntry> signin_request_commands() {
    std::vector<CommandEntry> entries;
    entries.push_back({"fetch_steam_openid_start_url", kSteamOpenIdStart,
                       [](const CommandArgs& args, CommandContext&) -> std::optional<CommandResult> {
                           auto api_base = read_text(args, "apiBase");
                           if (!api_base) return CommandResult(std::move(api_base).take_error());
                           auto access_token = read_text(args, "accessToken");
                           if (!access_token) return CommandResult(std::move(access_token).take_error());
                           return to_reply(signin::fetch_steam_openid_start_url(*api_base, *access_token));
                       }});
    entries.push_back({"exchange_epic_authorization_code", kEpicOAuthExchange,
                       [](const CommandArgs& args, CommandContext&) -> std::optional<CommandResult> {
                           auto code = read_text(args, "code");
                           if (!code) return CommandResult(std::move(code).take_error());
                           return respond_epic_exchange_result(signin::exchange_epic_authorization_code(*code));
                       }});
    return entries;
}

}  // namespace quillmar::main_app
