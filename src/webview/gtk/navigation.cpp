#include "webview/gtk/navigation.hpp"

#include <exception>

#include "support/panic.hpp"
#include "webview/scheme.hpp"

namespace quillmar::webview::gtk {

namespace {

struct HookRec {
    std::string label;
    std::shared_ptr<const WindowHooks> hooks;
    ViewOf view_of;
};

template <class F, class R>
R boundary(F&& f, R fallback) {
    try {
        return f();
    } catch (...) {
        support::report_escaped_exception(std::current_exception());
        return fallback;
    }
}

std::string request_uri(WebKitNavigationAction* action) {
    WebKitURIRequest* req = webkit_navigation_action_get_request(action);
    const char* uri = req ? webkit_uri_request_get_uri(req) : nullptr;
    return uri ? uri : "";
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    auto* rec = static_cast<HookRec*>(data);
    // New-window actions go on to "create", where the popup handler decides.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION || !rec->hooks->navigation) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const std::string uri = request_uri(action);
    // Keep the hooks alive: the handler may close this very window.
    std::shared_ptr<const WindowHooks> hooks = rec->hooks;
    const bool go_on = boundary([&] { return hooks->navigation(uri); }, false);
    if (go_on) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    auto* rec = static_cast<HookRec*>(data);
    if (!rec->hooks->new_window) return nullptr;  // no handler: no popup
    WindowFeatures features;
    features.opener_label = rec->label;
    const std::string uri = request_uri(action);
    std::shared_ptr<const WindowHooks> hooks = rec->hooks;
    ViewOf view_of = rec->view_of;
    const NewWindowAnswer answer =
        boundary([&] { return hooks->new_window(uri, features); }, NewWindowAnswer::deny());
    if (answer.kind != NewWindowAnswer::Kind::create) return nullptr;
    WebKitWebView* view = view_of(answer.label);
    return view ? GTK_WIDGET(view) : nullptr;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* rec = static_cast<HookRec*>(data);
    if (!rec->hooks->page_load) return;
    if (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_FINISHED) return;
    const char* uri = webkit_web_view_get_uri(view);
    std::shared_ptr<const WindowHooks> hooks = rec->hooks;
    boundary(
        [&] {
            hooks->page_load(uri ? uri : "", event == WEBKIT_LOAD_STARTED ? PageLoad::started : PageLoad::finished);
            return 0;
        },
        0);
}

struct AppOnlyRec {
    std::function<void(const std::string& url)> open_elsewhere;
};

void hand_elsewhere(const AppOnlyRec& rec, const std::string& uri) {
    if (!rec.open_elsewhere || uri.empty()) return;
    boundary(
        [&] {
            rec.open_elsewhere(uri);
            return 0;
        },
        0);
}

// A navigation action does not say which frame it is for, so the top frame's navigations are
// stopped at their response, which does; a new window is always a top frame.
gboolean on_app_only_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                            gpointer data) {
    const auto* rec = static_cast<const AppOnlyRec*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const std::string uri = request_uri(action);
        if (is_app_url(uri)) return FALSE;
        webkit_policy_decision_ignore(decision);
        hand_elsewhere(*rec, uri);
        return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
    WebKitURIRequest* req = webkit_response_policy_decision_get_request(response);
    const char* uri = req ? webkit_uri_request_get_uri(req) : nullptr;
    const std::string target = uri ? uri : "";
    if (is_app_url(target)) return FALSE;
    webkit_policy_decision_ignore(decision);
    hand_elsewhere(*rec, target);
    return TRUE;
}

}  // namespace

void keep_to_app_origin(WebKitWebView* view, std::function<void(const std::string& url)> open_elsewhere) {
    auto* rec = new AppOnlyRec{std::move(open_elsewhere)};
    g_object_set_data_full(G_OBJECT(view), "quillmar-app-only", rec,
                           [](gpointer p) { delete static_cast<AppOnlyRec*>(p); });
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_app_only_policy), rec);
}

void add_init_scripts(WebKitUserContentManager* ucm, const WindowHooks& hooks) {
    for (const auto& src : hooks.init_scripts) {
        WebKitUserScript* script = webkit_user_script_new(src.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(ucm, script);
        webkit_user_script_unref(script);
    }
}

void connect_window_hooks(WebKitWebView* view, const std::string& label, std::shared_ptr<const WindowHooks> hooks,
                          ViewOf view_of) {
    auto* rec = new HookRec{label, std::move(hooks), std::move(view_of)};
    g_object_set_data_full(G_OBJECT(view), "quillmar-window-hooks", rec,
                           [](gpointer p) { delete static_cast<HookRec*>(p); });
    if (rec->hooks->new_window) {
        webkit_settings_set_javascript_can_open_windows_automatically(webkit_web_view_get_settings(view), TRUE);
    }
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), rec);
    g_signal_connect(view, "create", G_CALLBACK(on_create), rec);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), rec);
}

void add_submenus(GtkMenuShell* bar, const WindowMenu& menu,
                  const std::function<void(GtkMenuShell*, const Menu&)>& add_items) {
    for (const auto& sub : menu.submenus) {
        GtkWidget* top = gtk_menu_item_new_with_label(sub.text.c_str());
        gtk_widget_set_sensitive(top, sub.enabled);
        GtkWidget* inner = gtk_menu_new();
        add_items(GTK_MENU_SHELL(inner), Menu{sub.items});
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), inner);
        gtk_menu_shell_append(bar, top);
    }
}

}  // namespace quillmar::webview::gtk
