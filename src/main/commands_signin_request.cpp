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
    entries.push_back({"fetch_steam_openid_start_url", kSteamOpenIdStart, Logged::yes,
                       [](const CommandArgs& args, const CommandContext&) -> BoundCommand {
                           std::string api_base = QM_TRY(read_text(args, "apiBase"));
                           std::string access_token = QM_TRY(read_text(args, "accessToken"));
                           return [api_base, access_token] {
                               return to_reply(signin::request_steam_openid_start_url(api_base, access_token));
                           };
                       },
                       Lane::signin});
    entries.push_back({"exchange_epic_authorization_code", kEpicOAuthExchange, Logged::yes,
                       one_argument(read_text, "code",
                                    [](const std::string& code) {
                                        return respond_epic_exchange_result(signin::request_epic_token(
                                            code, signin::epic_token_endpoint_from_build()));
                                    }),
                       Lane::signin});
    return entries;
}

}  // namespace quillmar::main_app
