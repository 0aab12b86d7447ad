#pragma once
// Recognising the navigation that ends a sign-in flow in a sign-in window (or one of its
// popups), and handing its result to the main window as the event "oauth-code".
//
//   auto delivered = std::make_shared<std::atomic<bool>>(false);
//   bool go_on = handle_oauth_navigation(app_oauth_ops(app), "oauth-discord-1", "code",
//                                        *support::parse_url(target), delivered);
//
// The kind of window comes from its root label: "-discord-link-" (Discord link), "-discord-"
// (Discord sign-in: only its loopback callback counts), "-epic-" (Epic), anything else plain.
// Results of Discord link and plain windows count only on the service's own hosts (the API and
// web site hosts) or loopback: a page elsewhere that merely carries the parameter is no result.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.hpp"
#include "support/url.hpp"

namespace quillmar::webview {
class App;
}

namespace quillmar::commands::oauth {

inline constexpr std::string_view kOAuthCodeEvent = "oauth-code";
inline constexpr std::string_view kPopupLabelInfix = "-nw-";

// What a delivery does to the application (the seam for tests).
struct OAuthAppOps {
    std::function<void(const OrderedJson& payload)> emit_to_main;  // the event "oauth-code"
    std::function<std::vector<std::string>()> window_labels;
    std::function<void(const std::string& label)> close_window;  // a missing window: nothing
};
OAuthAppOps app_oauth_ops(webview::App& app);

struct OAuthCodePayload {
    std::string window_label;
    std::string code;
    std::optional<std::string> detail;
    std::optional<std::string> pkce_verifier;
};
// {"windowLabel", "code", "detail"?, "pkceVerifier"?}: absent members are left out.
OrderedJson serialize_oauth_code_payload(const OAuthCodePayload& payload);

// The decoded value of the first parameter `name` in the query, else in the fragment (after its
// first "?", or all of it).
std::optional<std::string> find_url_param(const support::Url& url, std::string_view name);

bool is_discord_loopback_callback(const support::Url& url);
bool is_epic_redirect_url(const support::Url& url);
bool is_discord_link_result_page(const support::Url& url);
bool is_epic_loopback_page(const support::Url& url);
// localhost, 127.0.0.1, [::1], or the host of the service's API or web site.
bool is_service_or_loopback_host(const support::Url& url);

// The labels of `labels` that are `root` or begin with root + "-nw-", in their order.
std::vector<std::string> oauth_window_labels(const std::vector<std::string>& labels, std::string_view root);

// True: the navigation goes on; false: it is cancelled (a callback, delivered or not).
bool handle_oauth_navigation(const OAuthAppOps& ops, const std::string& root_label, const std::string& code_param,
                             const support::Url& target, const std::shared_ptr<std::atomic<bool>>& delivered);

// Emits the result once per sign-in window, takes the root label's verifier along, closes
// the window and its popups. A blank code delivers nothing and lets the navigation go on.
bool deliver_oauth_result(const OAuthAppOps& ops, const std::string& root_label, const std::string& code_param,
                          const support::Url& target, const std::string& code,
                          const std::shared_ptr<std::atomic<bool>>& delivered);

}  // namespace quillmar::commands::oauth
