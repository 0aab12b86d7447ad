#pragma once
// Sign-in windows: a separate window (600 by 700, "Navigation" -> "Back") showing an outside
// sign-in page, whose navigations, and those of every popup it opens, are watched for the
// callback (oauth_callback.hpp).
//
//   Status s = open_oauth_window(app, {url, "oauth-discord-1", "code", verifier},
//                                run_on_main_thread_and_wait(app));
//
// open_oauth_window runs off the main thread; every window operation goes through `on_main`.
// It replies as soon as the window is open; the result arrives later as "oauth-code".
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.hpp"
#include "support/url.hpp"
#include "webview/navigation.hpp"

namespace quillmar::commands::oauth {

inline constexpr std::string_view kOAuthWindowTitle = "Sign in - Steam / Epic (Navigation \u2192 Back or Alt+Left)";
inline constexpr int kOAuthWindowWidth = 600;
inline constexpr int kOAuthWindowHeight = 700;
inline constexpr std::string_view kOAuthBackItemPrefix = "__oauthback__";
// A page that keeps opening windows gets no more than this many per sign-in window.
inline constexpr std::size_t kMaxOAuthPopups = 16;

struct OAuthWindowRequest {
    std::string url;
    std::string window_label;
    std::string code_query_param;
    std::optional<std::string> pkce_verifier;
};

// Runs a function on the main thread and returns once it has run.
using OnMainThread = std::function<void(const std::function<void()>&)>;
// Posts to the application's main loop and waits; never call it on the main thread.
OnMainThread run_on_main_thread_and_wait(webview::App& app);

// What the handlers of one sign-in window and all its popups share.
struct OAuthWindowHandlerState {
    webview::App* app = nullptr;
    std::string root_label;
    std::string code_param;
    std::shared_ptr<std::atomic<std::size_t>> popup_counter = std::make_shared<std::atomic<std::size_t>>(0);
    std::shared_ptr<std::atomic<bool>> delivered = std::make_shared<std::atomic<bool>>(false);
};

Status open_oauth_window(webview::App& app, const OAuthWindowRequest& request, const OnMainThread& on_main);

// "Navigation" holding "Back" (id "__oauthback__" + label).
Result<webview::WindowMenu> build_oauth_window_menu(std::string_view label);

// The new-window handler of every sign-in and popup window (main thread).
webview::NewWindowAnswer open_oauth_popup_window(const OAuthWindowHandlerState& state, const support::Url& url,
                                                 const webview::WindowFeatures& features);

// The page-load handler: on a finished load of Epic's redirect page, runs the bridge script.
void run_epic_bridge_script(webview::Window& window, const support::Url& url, webview::PageLoad event);

}  // namespace quillmar::commands::oauth
