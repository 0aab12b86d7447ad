/*
 * Binds the two sign-in requests, one fetching a Steam OpenID start URL and one exchanging an Epic
 * authorization code, both logged and run on Lane::signin.
 */
#include "commands/platform/signin_requests.hpp"
#include "main/command_table.hpp"

namespace quillmar::main_app {

namespace signin = commands::platform_commands;

std::vector<CommandEntry> signin_request_commands() {
    return {
        {"fetch_steam_openid_start_url", kSteamOpenIdStart, Logged::yes,
         bind_command(arg(read_text, "apiBase"), arg(read_text, "accessToken"),
                      [](const std::string& api_base, const std::string& access_token) {
                          return signin::request_steam_openid_start_url(api_base, access_token);
                      }),
         Lane::signin},
        // The reply is the result object, or the exchange's error text.
        {"exchange_epic_authorization_code", kEpicOAuthExchange, Logged::yes,
         bind_command(arg(read_text, "code"),
                      [](const std::string& code) {
                          // The endpoint is obtained here and not read from the arguments, so the
                          // page supplies only the code; the Steam request takes its base address
                          // from the page.
                          return signin::request_epic_token(code, signin::epic_token_endpoint_from_build());
                      }),
         Lane::signin},
    };
}

}  // namespace quillmar::main_app
