#pragma once
// The two HTTP requests the shell makes itself for the sign-in flows: the Steam OpenID start
// URL from the service's API, and the exchange of an Epic authorization code for the account
// id and refresh token. Each call builds its own client, sends one request and reads the reply.
//
//   auto url = request_steam_openid_start_url("https://api.example", token);
//   auto epic = request_epic_token(code, epic_token_endpoint_from_build());
//   OrderedJson reply = to_json(*epic);
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.hpp"
#include "support/result.hpp"

namespace quillmar::commands::platform_commands {

inline constexpr std::chrono::milliseconds kSteamStartTimeout{25'000};
inline constexpr std::chrono::milliseconds kEpicTokenTimeout{30'000};
inline constexpr std::string_view kSteamStartPath = "/steam/openid/start";
inline constexpr std::string_view kEpicTokenPath = "/account/api/oauth/token";
inline constexpr std::size_t kApiErrorBodyMaxBytes = 240;

struct EpicExchangeResult {
    std::string account_id;
    std::string refresh_token;
    std::optional<std::string> display_name;
};

// Where and as whom the Epic code is exchanged. The client credentials travel only inside the
// Basic credentials of the request.
struct EpicTokenEndpoint {
    std::string base;  // scheme, host and optional port: "https://host" or "http://127.0.0.1:8080"
    std::string client_id;
    std::string client_secret;
    std::chrono::milliseconds timeout = kEpicTokenTimeout;
};

// The endpoint of this build: "https://" + the configured token host, and its credentials.
EpicTokenEndpoint epic_token_endpoint_from_build();

// Same shape as diagnostics::write_log_record, so that tests can watch the records.
using LogWriter = std::function<Status(std::string_view level, std::string_view module, std::string_view event,
                                       std::optional<std::string> error_code, std::optional<Json> context,
                                       std::optional<std::string> stack)>;
LogWriter default_log_writer();

// The elements of `array` that are strings, in order (none for a non-array).
std::vector<std::string> collect_string_items(const Json& array);

// The error text of a failed reply of the service's API: its "message" (text or texts), else
// the trimmed body, cut after 240 bytes at a character boundary with "…".
std::string api_error_message(std::uint16_t status, std::string_view body);

// Fetches the URL at which a Steam OpenID sign-in begins; it is always an https URL.
Result<std::string> request_steam_openid_start_url(std::string_view api_base, std::string_view access_token,
                                                   std::chrono::milliseconds timeout = kSteamStartTimeout);

// Exchanges an Epic authorization code; an error status is logged (its number only).
Result<EpicExchangeResult> request_epic_token(std::string_view code, const EpicTokenEndpoint& endpoint,
                                              const LogWriter& log = default_log_writer());

// The reply: {"accountId", "refreshToken", "displayName" (null when absent)} in that order.
OrderedJson to_json(const EpicExchangeResult& result);

}  // namespace quillmar::commands::platform_commands
