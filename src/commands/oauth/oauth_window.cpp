/*
 * Opens sign-in windows and their popups and wires them to the callback handling.
 * open_oauth_window checks the request, stores the PKCE verifier, then builds the window on the
 * main thread with handlers for new windows, navigations and page loads. Popups are built with the
 * same handlers and a copy of the same state, so a result found in one is reported under the root
 * label. The delivered flag and popup counter are shared by the whole family of windows.
 */
#include "commands/oauth/oauth_window.hpp"

#include <future>

#include "commands/oauth/oauth_callback.hpp"
#include "commands/oauth/oauth_scripts.hpp"
#include "commands/oauth/pkce_verifier_store.hpp"
#include "diagnostics/log_writer.hpp"
#include "platform/random.hpp"
#include "support/text.hpp"
#include "support/uuid.hpp"
#include "webview/app.hpp"

namespace quillmar::commands::oauth {

namespace {

void disable_context_menu(webview::Window& w) { (void)w.set_default_context_menu_enabled(false); }

// The builder calls every sign-in and popup window shares, in their order.
webview::WindowBuilder oauth_window_builder(webview::App& app, const std::string& label, support::Url url,
                                            webview::WindowMenu menu) {
    webview::WindowBuilder b(app, label, std::move(url));
    b.title(std::string(kOAuthWindowTitle))
        .menu(std::move(menu))
        .initialization_script(std::string(context_menu_block_script()))
        .inner_size(kOAuthWindowWidth, kOAuthWindowHeight);
    return b;
}

// The lambdas hold copies of the state, because they run long after the caller's local has gone.
// The app is held by pointer and must outlive the windows.
void attach_handlers(webview::WindowBuilder& b, const OAuthWindowHandlerState& state) {
    b.on_new_window([state](const support::Url& url, const webview::WindowFeatures& f) {
        return open_oauth_popup_window(state, url, f);
    });
    b.on_navigation([ops = app_oauth_ops(*state.app), root = state.root_label, param = state.code_param,
                     delivered = state.delivered](const support::Url& target) {
        return handle_oauth_navigation(ops, root, param, target, delivered);
    });
    b.on_page_load(run_epic_bridge_script);
}

// "about:blank" parses to scheme "about" and path "blank"; pages often open such an empty popup
// first and navigate it afterwards.
bool popup_url_allowed(const support::Url& url) {
    if (url.scheme == "http" || url.scheme == "https") return true;
    return url.scheme == "about" && url.path == "blank";
}

}  // namespace

OnMainThread run_on_main_thread_and_wait(webview::App& app) {
    webview::App* a = &app;
    return [a](const std::function<void()>& fn) {
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> f = done->get_future();
        a->run_on_main_thread([fn, done] {
            // The waiter must wake even when fn throws (the main loop reports it).
            struct Signal {
                std::shared_ptr<std::promise<void>> p;
                ~Signal() { p->set_value(); }
            } signal{done};
            fn();
        });
        // Blocking until fn has finished is what lets callers pass lambdas that capture their
        // locals by reference, as open_oauth_window does with in_use and result.
        f.wait();
    };
}

Result<webview::WindowMenu> build_oauth_window_menu(std::string_view label) {
    // The window label is part of the item id, so the Back items of several open windows stay
    // distinct.
    webview::MenuItem back = QM_TRY(webview::make_menu_item(std::string(kOAuthBackItemPrefix) + std::string(label), "Back", true));
    webview::Submenu nav = QM_TRY(webview::make_submenu("Navigation", true, {std::move(back)}));
    return webview::make_window_menu({std::move(nav)});
}

// Checks run from cheap to costly, and nothing is stored or opened until they pass. The log record
// comes first, so refused requests are recorded too; it holds the label, the parameter name and a
// fresh correlation id, not the URL or the verifier.
Status open_oauth_window(webview::App& app, const OAuthWindowRequest& req, const OnMainThread& on_main) {
    Json context = Json::object();
    context["windowLabel"] = req.window_label;
    context["codeParam"] = req.code_query_param;
    context["oauthCorrelationId"] = support::uuid_v4_text(platform::random_array<16>());
    (void)diagnostics::write_log_record("INFO", "shell.oauth", "oauth_window_open", std::nullopt, context);

    const std::string url = std::string(support::trim_white_space(req.url));
    if (url.empty()) return err("Empty URL.");
    if (!url.starts_with("http://") && !url.starts_with("https://")) return err("Only http(s) URLs are allowed.");

    // A second window under a label would share its verifier and its result; "main" is the
    // shell's own window.
    if (req.window_label == "main") return err("Window label main is reserved.");
    bool in_use = false;
    on_main([&] { in_use = app.get_window(req.window_label).has_value(); });
    if (in_use) return err("A window labelled " + req.window_label + " is already open.");

    // Stored before the window exists, because its first navigations may already deliver a result
    // and take the verifier. The label check above has to come earlier, or this could replace the
    // verifier of a flow still running.
    if (req.pkce_verifier) store_pkce_verifier(req.window_label, *req.pkce_verifier);
    support::Url parsed = QM_TRY(support::parse_url(url));

    OAuthWindowHandlerState state;
    state.app = &app;
    state.root_label = req.window_label;
    state.code_param = req.code_query_param;

    // Starts as success; the lambda overwrites it only when the menu or the window fails.
    Status result;
    on_main([&] {
        auto menu = build_oauth_window_menu(req.window_label);
        if (!menu) {
            result = err(menu.error());
            return;
        }
        webview::WindowBuilder b = oauth_window_builder(app, req.window_label, parsed, std::move(*menu));
        // The handlers go on the builder before build, so the window's very first navigation
        // already passes through them.
        attach_handlers(b, state);
        auto w = b.build();
        if (!w) {
            result = err(w.error());
            return;
        }
        disable_context_menu(*w);
    });
    return result;
}

webview::NewWindowAnswer open_oauth_popup_window(const OAuthWindowHandlerState& state, const support::Url& url,
                                                 const webview::WindowFeatures& features) {
    // Other schemes (javascript:, data:, file:, custom launchers) never get a window of ours.
    if (!popup_url_allowed(url)) return webview::NewWindowAnswer::deny();
    // fetch_add returns the old value, so the first popup is number 0 and gets root + "-nw-0".
    // Numbers are not given back when a popup closes, and popups opened by popups draw from the
    // same counter, so the limit covers the whole flow and labels never repeat.
    const std::size_t n = state.popup_counter->fetch_add(1);
    if (n >= kMaxOAuthPopups) return webview::NewWindowAnswer::deny();
    const std::string label = state.root_label + std::string(kPopupLabelInfix) + std::to_string(n);

    auto menu = build_oauth_window_menu(label);
    if (!menu) return webview::NewWindowAnswer::allow();
    webview::WindowBuilder b = oauth_window_builder(*state.app, label, url, std::move(*menu));
    b.window_features(features);
    // Passing the state on unchanged keeps the root label, so oauth_window_labels finds this popup
    // by prefix when the flow ends.
    attach_handlers(b, state);
    auto w = b.build();
    if (!w) return webview::NewWindowAnswer::allow();
    disable_context_menu(*w);
    return webview::NewWindowAnswer::create(*w);
}

// Attached to every sign-in window whatever its kind; the URL decides. Earlier load events are
// skipped because the script reads the page's body text.
void run_epic_bridge_script(webview::Window& window, const support::Url& url, webview::PageLoad event) {
    if (event != webview::PageLoad::finished) return;
    if (!is_epic_redirect_url(url)) return;
    (void)window.eval(std::string(epic_bridge_script()));
}

}  // namespace quillmar::commands::oauth
