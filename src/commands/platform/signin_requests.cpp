/*
 * Sends the two sign-in requests and turns each reply into a value or an error text. Both calls
 * run the same course: trim and check the inputs, build a client, send, read the body as text,
 * then branch on the status. A status of 400 or more goes to a helper that picks a message out of
 * the body; other statuses go on to JSON decoding, where a missing or mistyped required member is
 * an error. Nothing is kept between calls, and the input checks come before any traffic.
 */
#include "commands/platform/signin_requests.hpp"

#include <quillmar/build_settings.hpp>

#include "diagnostics/log_writer.hpp"
#include "platform/http_client.hpp"
#include "support/base64.hpp"
#include "support/text.hpp"
#include "support/url_form.hpp"

namespace quillmar::commands::platform_commands {

using support::starts_with;

namespace {

constexpr const char* kEpicUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/131.0.0.0 Safari/537.36";
constexpr const char* kEpicExchangeFailed = "Could not exchange Epic authorization code for a token.";
// The largest trimmed body shown as it stands: 499 bytes are passed on, 500 give way to
// kEpicExchangeFailed.
constexpr std::size_t kEpicErrorBodyMaxBytes = 499;

// The bearer token never crosses the network in the clear: plain http is for a service
// running on this machine only.
Status check_token_transport(const std::string& url) {
    if (!starts_with(url, "http://")) return ok_status();
    auto target = platform::http_url_target(url);
    if (!target) return err("Could not reach API: " + target.error());
    if (target->scheme != "http" || platform::is_loopback_host(target->host)) return ok_status();
    return err("Refusing to send the access token over plain HTTP to a non-local host. Use an https API base URL.");
}

// The reply's `url`: a text, present once.
Result<std::string> decode_steam_start_response(std::string_view body) {
    // The bounded parse comes first, so the second parse below only sees text that has already
    // passed its limits.
    Json value = QM_TRY(support::parse_json_bounded(body));
    if (!value.is_object()) {
        return err(std::string("invalid type: ") + value.type_name() + ", expected an object with a text member `url`");
    }
    // The parser keeps the last of duplicate members silently; a repeated `url` is refused.
    int url_members = 0;
    // The parser reports a key with the number of objects and arrays open around it, so depth 1
    // means a direct member of the reply: {"a":{"url":1},"url":"x"} counts one. Returning true
    // keeps every value.
    Json::parser_callback_t count = [&url_members](int depth, nlohmann::detail::parse_event_t event, Json& parsed) {
        if (event == nlohmann::detail::parse_event_t::key && depth == 1 && parsed == "url") ++url_members;
        return true;
    };
    // Run only for the callback's count. The false turns exceptions off, so a failure here would
    // give a discarded value instead of a throw.
    const Json reparsed = Json::parse(body.begin(), body.end(), count, false);
    (void)reparsed;
    if (url_members > 1) return err("duplicate field `url`");
    auto it = value.find("url");
    if (it == value.end()) return err("missing field `url`");
    if (!it->is_string()) return err(std::string("invalid type: ") + it->type_name() + ", expected a string for `url`");
    return it->get<std::string>();
}

// Null stands for a non-object, an absent member and a non-text one alike, so callers need no
// shape check of their own. The pointer leads into `value` and is good only while that lives
// unchanged.
const std::string* text_member(const Json& value, const char* name) {
    if (!value.is_object()) return nullptr;
    auto it = value.find(name);
    if (it == value.end() || !it->is_string()) return nullptr;
    return it->get_ptr<const std::string*>();
}

// The order of names is the order of preference, and a member of the wrong type is passed over:
// {"errorMessage":5,"error":"x"} yields "x" for epic_error_message.
const std::string* first_text_member(const Json& value, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (const std::string* text = text_member(value, name)) return text;
    }
    return nullptr;
}

std::string epic_error_message(std::string_view body) {
    if (auto parsed = support::parse_json_bounded(body)) {
        if (const std::string* text = first_text_member(*parsed, {"errorMessage", "error_description", "error"})) {
            return *text;
        }
    }
    // Reached by a body that is not JSON and by JSON without one of the three texts, so {"code":7}
    // is shown as it stands. The length limit applies here only; a text found above is returned
    // whole.
    const std::string_view trimmed = support::trim_white_space(body);
    if (trimmed.empty() || trimmed.size() > kEpicErrorBodyMaxBytes) return kEpicExchangeFailed;
    return std::string(trimmed);
}

std::string strip_trailing_slashes(std::string_view text) {
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    return std::string(text);
}

}  // namespace

EpicTokenEndpoint epic_token_endpoint_from_build() {
    EpicTokenEndpoint endpoint;
    endpoint.base = std::string("https://") + build_settings::kEpicTokenHost;
    endpoint.client_id = build_settings::kEpicClientId;
    endpoint.client_secret = build_settings::kEpicClientSecret;
    return endpoint;
}

LogWriter default_log_writer() { return &diagnostics::write_log_record; }

std::vector<std::string> collect_string_items(const Json& array) {
    std::vector<std::string> out;
    if (!array.is_array()) return out;
    for (const Json& item : array) {
        if (item.is_string()) out.push_back(item.get<std::string>());
    }
    return out;
}

// Status 422 with {"message":["a","b"]} gives "API 422: a b". A message that is neither text nor
// an array holding some text falls through to the raw body.
std::string api_error_message(std::uint16_t status, std::string_view body) {
    const std::string prefix = "API " + std::to_string(status) + ": ";
    const std::string_view trimmed = support::trim_white_space(body);
    if (auto parsed = support::parse_json_bounded(trimmed); parsed && parsed->is_object()) {
        if (auto it = parsed->find("message"); it != parsed->end()) {
            if (it->is_string()) return prefix + it->get<std::string>();
            if (it->is_array()) {
                const std::vector<std::string> items = collect_string_items(*it);
                if (!items.empty()) {
                    std::string joined;
                    for (const auto& item : items) {
                        if (!joined.empty()) joined.push_back(' ');
                        joined += item;
                    }
                    return prefix + joined;
                }
            }
        }
    }
    if (trimmed.empty()) return "API returned HTTP " + std::to_string(status);
    if (trimmed.size() <= kApiErrorBodyMaxBytes) return prefix + std::string(trimmed);
    return prefix + std::string(support::utf8_prefix(trimmed, kApiErrorBodyMaxBytes)) + "\u2026";
}

Result<std::string> request_steam_openid_start_url(std::string_view api_base, std::string_view access_token,
                                                   std::chrono::milliseconds timeout) {
    const std::string base = strip_trailing_slashes(support::trim_white_space(api_base));
    if (base.empty()) return err("API base URL is empty.");
    if (!starts_with(base, "http://") && !starts_with(base, "https://")) return err("Invalid API base URL.");
    const std::string_view token = support::trim_white_space(access_token);
    if (token.empty()) return err("Not signed in. Sign in to Quillmar again.");
    const std::string url = base + std::string(kSteamStartPath);
    // Checks the full address before a client exists, so a refused one never carries the token.
    QM_TRY(check_token_transport(url));

    const platform::HttpClient client = QM_TRY(platform::build_http_client({.total_timeout = timeout, .user_agent = std::nullopt}));
    platform::HttpRequest request;
    request.method = platform::HttpMethod::Get;
    request.url = url;
    request.headers = {{"Authorization", "Bearer " + std::string(token)}, {"Accept", "application/json"}};
    auto response = platform::send_http_request(client, request);
    if (!response) return err("Could not reach API: " + response.error());
    const std::uint16_t status = response->status;
    const std::string body = QM_TRY(platform::response_text(*response));

    // Everything below 400 is decoded as a success, so a 204 with no body ends as "Invalid API
    // response".
    if (status >= 400) return err(api_error_message(status, body));
    auto decoded = decode_steam_start_response(body);
    if (!decoded) return err("Invalid API response: " + decoded.error());
    const std::string start_url = support::trimmed(*decoded);
    if (start_url.empty()) return err("API returned an empty Steam login URL.");
    if (!starts_with(start_url, "https://")) return err("API returned a non-HTTPS Steam login URL.");
    return start_url;
}

Result<EpicExchangeResult> request_epic_token(std::string_view code, const EpicTokenEndpoint& endpoint,
                                              const LogWriter& log) {
    const std::string_view trimmed_code = support::trim_white_space(code);
    if (trimmed_code.empty()) return err("Empty authorization code.");
    // A build made without the credentials cannot exchange codes; say so before any traffic.
    if (support::trim_white_space(endpoint.client_id).empty() ||
        support::trim_white_space(endpoint.client_secret).empty()) {
        return err("Epic sign-in is not available in this build: the Epic client credentials are not configured.");
    }
    // Basic credentials are id, colon and secret in base64: "a" and "b" become "YTpi". The
    // receiver splits at the first colon, so the id must not contain one.
    const std::string credentials = support::base64_encode(endpoint.client_id + ":" + endpoint.client_secret);
    const std::string form = support::form_urlencode({{"grant_type", "authorization_code"},
                                                      {"code", std::string(trimmed_code)},
                                                      {"token_type", "eg1"}});

    const platform::HttpClient client = QM_TRY(platform::build_http_client({.total_timeout = endpoint.timeout, .user_agent = std::nullopt}));
    platform::HttpRequest request;
    request.method = platform::HttpMethod::Post;
    request.url = strip_trailing_slashes(endpoint.base) + std::string(kEpicTokenPath);
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                       {"Authorization", "Basic " + credentials},
                       {"User-Agent", kEpicUserAgent},
                       {"Accept", "application/json"}};
    request.body = form;
    const platform::HttpResponse response = QM_TRY(platform::send_http_request(client, request));
    const std::uint16_t status = response.status;
    const std::string body = QM_TRY(platform::response_text(response));

    if (status >= 400) {
        // An empty LogWriter means no record. A failure to log is dropped, so that the caller
        // still gets the message drawn from Epic's reply.
        if (log) {
            (void)log("ERROR", "shell.oauth", "epic_exchange_http_error", std::string("QM-SHELL-OAUTH-004"),
                      Json{{"status", status}}, std::nullopt);
        }
        return err(epic_error_message(body));
    }

    auto parsed = support::parse_json_bounded(body);
    if (!parsed) return err("Invalid Epic response: " + parsed.error());
    EpicExchangeResult result;
    // The snake_case name wins when both spellings are present as texts. These pointers lead into
    // `parsed`, so the texts are copied before it goes out of scope.
    const std::string* account_id = first_text_member(*parsed, {"account_id", "accountId"});
    if (!account_id) return err("Brak account_id w odpowiedzi Epic.");
    const std::string* refresh_token = first_text_member(*parsed, {"refresh_token", "refreshToken"});
    if (!refresh_token) return err("Brak refresh_token w odpowiedzi Epic.");
    result.account_id = *account_id;
    result.refresh_token = *refresh_token;
    // The display name is optional: absent or not a text, it stays empty and to_json writes null.
    if (const std::string* name = first_text_member(*parsed, {"display_name", "displayName"})) result.display_name = *name;
    return result;
}

OrderedJson to_json(const EpicExchangeResult& result) {
    OrderedJson reply = OrderedJson::object();
    reply["accountId"] = result.account_id;
    reply["refreshToken"] = result.refresh_token;
    reply["displayName"] = result.display_name ? OrderedJson(*result.display_name) : OrderedJson(nullptr);
    return reply;
}

}  // namespace quillmar::commands::platform_commands
