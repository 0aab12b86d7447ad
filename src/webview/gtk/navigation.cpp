/*
 * Routes WebKitGTK's navigation signals of a web view to the program's own rules, and turns their
 * answers into going on or cancelling. Two kinds of record hold what the handlers need: the
 * window's hooks, and the state of the rule that keeps a top frame on the app's pages. A record is
 * attached to its view as object data and freed with it, so the signal handlers get it as a bare
 * pointer. A foreign address is judged as a navigation action, then if need be at its response,
 * and a top frame that still ends elsewhere is sent back after the load.
 */
#include "webview/gtk/navigation.hpp"

#include "webview/app_only.hpp"
#include "webview/gtk/c_boundary.hpp"
#include "webview/scheme.hpp"

namespace quillmar::webview::gtk {

namespace {

// Handler data of connect_window_hooks. The hooks are shared so that a handler can keep them
// through a call that destroys the view, and this record with it.
struct HookRec {
    std::string label;
    std::shared_ptr<const WindowHooks> hooks;
    ViewOf view_of;
};

// The request or its address may be null; both become an empty string, since a std::string must
// not be built from null.
std::string request_uri(WebKitNavigationAction* action) {
    WebKitURIRequest* req = webkit_navigation_action_get_request(action);
    const char* uri = req ? webkit_uri_request_get_uri(req) : nullptr;
    return uri ? uri : "";
}

// FALSE leaves the decision to the next handler and at last to WebKit's default; TRUE says that it
// has been made here and ends the emission.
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
    // The value given beside the call, false, is the refusing answer. After the hook only
    // `decision` and locals are used, as `rec` may have gone with the window.
    const bool go_on = c_boundary([&] { return hooks->navigation(uri); }, false);
    if (go_on) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// The returned widget is the view the popup loads into; null means no popup. A hook that answers
// create must have made the window already, because its view is looked up by label right
// afterwards, and an unknown label ends as no popup.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    auto* rec = static_cast<HookRec*>(data);
    if (!rec->hooks->new_window) return nullptr;  // no handler: no popup
    WindowFeatures features;
    features.opener_label = rec->label;
    const std::string uri = request_uri(action);
    // Both are copied out of `rec` because the hook may close the opener, which frees `rec`, while
    // view_of is still needed after the hook returns.
    std::shared_ptr<const WindowHooks> hooks = rec->hooks;
    ViewOf view_of = rec->view_of;
    const NewWindowAnswer answer =
        c_boundary([&] { return hooks->new_window(uri, features); }, NewWindowAnswer::deny());
    if (answer.kind != NewWindowAnswer::Kind::create) return nullptr;
    WebKitWebView* view = view_of(answer.label);
    return view ? GTK_WIDGET(view) : nullptr;
}

// Redirects and commits are passed over. WebKit reports a load as finished after a failure too, so
// PageLoad::finished is no sign of success.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* rec = static_cast<HookRec*>(data);
    if (!rec->hooks->page_load) return;
    if (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_FINISHED) return;
    const char* uri = webkit_web_view_get_uri(view);
    std::shared_ptr<const WindowHooks> hooks = rec->hooks;
    c_boundary([&] {
        hooks->page_load(uri ? uri : "", event == WEBKIT_LOAD_STARTED ? PageLoad::started : PageLoad::finished);
    });
}

// State shared by the three handlers of keep_to_app_origin: the policy handler notes a pending
// page at the action and compares it at the response, the address handler moves last_app_url, and
// the load handler goes back to it.
struct AppOnlyRec {
    std::function<void(const std::string& url)> open_elsewhere;
    std::function<bool(const std::string& url)> frame_allowed;
    std::string last_app_url;  // where the window goes back to
    // The latest foreign page let through to its response, and whether the user asked for it.
    std::string pending_url;
    bool pending_gesture = false;
};

// Without a function to call, or without an address, the cancelled navigation is simply dropped.
void hand_elsewhere(const AppOnlyRec& rec, const std::string& uri) {
    if (!rec.open_elsewhere || uri.empty()) return;
    c_boundary([&] { rec.open_elsewhere(uri); });
}

std::string response_target(WebKitResponsePolicyDecision* response) {
    WebKitURIRequest* req = webkit_response_policy_decision_get_request(response);
    const char* uri = req ? webkit_uri_request_get_uri(req) : nullptr;
    return uri ? uri : "";
}

// No page of ours in a frame, in any window: its Origin would be ours. The pages' policy says
// frame-ancestors 'none', which WebKit does not apply to pages of a custom scheme.
gboolean refuse_app_page_in_frame(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    // Only at the response does WebKit tell whether the main frame is meant, so the other decision
    // types pass.
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
    if (!is_app_url(response_target(response))) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

gboolean on_frame_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    return refuse_app_page_in_frame(decision, type);
}

// A foreign page can come through here twice: as an action that gets check_response, then as a
// response, where it is cancelled in the top frame and goes on in an inner one.
gboolean on_app_only_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                            gpointer data) {
    auto* rec = static_cast<AppOnlyRec*>(data);
    // This block returns on each path: a response decision must not reach the cast to a navigation
    // decision further down.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // A frame's navigation is let through to here, where the top frame's is told apart.
        if (refuse_app_page_in_frame(decision, type)) return TRUE;
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
        const std::string target = response_target(response);
        if (is_app_url(target)) return FALSE;
        webkit_policy_decision_ignore(decision);
        // Handed over only if it is the very page noted at the action and the user asked for it.
        // With page A noted after a click, a response for A is opened elsewhere; one for B is just
        // cancelled, as is A noted without a click.
        if (rec->pending_gesture && target == rec->pending_url) hand_elsewhere(*rec, target);
        return TRUE;
    }
    // The two types left, navigation and new window, both carry a navigation policy decision, so
    // one cast serves them.
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const NavigationAsk ask{.url = request_uri(action),
                            .new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
                            .redirect = webkit_navigation_action_is_redirect(action) != FALSE,
                            .user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE};
    const AppOnlyVerdict verdict =
        c_boundary([&] { return app_only_verdict(ask, rec->frame_allowed); }, AppOnlyVerdict::stop);
    switch (verdict) {
        // Not yet a yes: another decide-policy handler on the same view may still cancel.
        case AppOnlyVerdict::go_on:
            return FALSE;
        case AppOnlyVerdict::check_response:
            // There is one slot, so a later foreign action overwrites an earlier one, whose
            // response then no longer matches.
            rec->pending_url = ask.url;
            rec->pending_gesture = ask.user_gesture;
            return FALSE;
        case AppOnlyVerdict::stop:
        case AppOnlyVerdict::open_elsewhere:
            break;
    }
    // Settled before the address is handed on, so the navigation is cancelled whatever
    // open_elsewhere does.
    webkit_policy_decision_ignore(decision);
    if (verdict == AppOnlyVerdict::open_elsewhere) hand_elsewhere(*rec, ask.url);
    return TRUE;
}

// The page's address, whatever moved it (a load, a redirect, history.pushState): an app page
// is where the window goes back to.
void on_app_only_uri(WebKitWebView* view, GParamSpec*, gpointer data) {
    const char* uri = webkit_web_view_get_uri(view);
    if (uri && is_app_url(uri)) static_cast<AppOnlyRec*>(data)->last_app_url = uri;
}

// Kept on the heap because a GWeakRef must not move between init and clear. The address is a copy,
// as the view and its record may be gone when the loop gets here.
struct Restore {
    GWeakRef view;
    std::string url;
};

// A top frame that ended on something else (about:blank, an error page) goes back to the
// last app page, from the loop: not inside the engine's own signal.
void on_app_only_load(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    // One load can queue a restore at each of the two events; the second look at the address in
    // the callback makes a needless one do nothing.
    if (event != WEBKIT_LOAD_COMMITTED && event != WEBKIT_LOAD_FINISHED) return;
    const char* uri = webkit_web_view_get_uri(view);
    if (uri && is_app_url(uri)) return;
    const auto* rec = static_cast<const AppOnlyRec*>(data);
    // No app page has been shown or given as the start, so there is nowhere to go back to.
    if (rec->last_app_url.empty()) return;
    auto* restore = new Restore{{}, rec->last_app_url};
    g_weak_ref_init(&restore->view, view);
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
            auto* r = static_cast<Restore*>(p);
            // Null if the view has died meanwhile; otherwise a strong reference that keeps it
            // through the load and is dropped below.
            if (auto* v = static_cast<WebKitWebView*>(g_weak_ref_get(&r->view))) {
                const char* now = webkit_web_view_get_uri(v);
                if (!now || !is_app_url(now)) webkit_web_view_load_uri(v, r->url.c_str());
                g_object_unref(v);
            }
            return G_SOURCE_REMOVE;
        },
        restore,
        [](gpointer p) {
            // GLib runs this when the source goes, whether or not the callback ran, so the record
            // is freed here and nowhere else.
            auto* r = static_cast<Restore*>(p);
            g_weak_ref_clear(&r->view);
            delete r;
        });
}

}  // namespace

// Call it once for a view and before its first load: an earlier load would go unchecked, and a
// second call would replace the data under the same key, freeing a record that the first call's
// handlers still use.
void keep_to_app_origin(WebKitWebView* view, const std::string& start_url,
                        std::function<void(const std::string& url)> open_elsewhere,
                        std::function<bool(const std::string& url)> frame_allowed) {
    // A start address that is no app page is left out, so last_app_url stays empty until an app
    // page has been shown.
    auto* rec = new AppOnlyRec{std::move(open_elsewhere), std::move(frame_allowed),
                               is_app_url(start_url) ? start_url : std::string(), {}, false};
    g_object_set_data_full(G_OBJECT(view), "quillmar-app-only", rec,
                           [](gpointer p) { delete static_cast<AppOnlyRec*>(p); });
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_app_only_policy), rec);
    g_signal_connect(view, "notify::uri", G_CALLBACK(on_app_only_uri), rec);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_app_only_load), rec);
}

void refuse_app_pages_in_frames(WebKitWebView* view) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_frame_policy), nullptr);
}

// Call before the page loads, as a script applies only to documents started after it was added.
// The two null lists mean no limit by address: the scripts run in the top frame of foreign pages
// too.
void add_init_scripts(WebKitUserContentManager* ucm, const WindowHooks& hooks) {
    for (const auto& src : hooks.init_scripts) {
        WebKitUserScript* script = webkit_user_script_new(src.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(ucm, script);
        webkit_user_script_unref(script);
    }
}

// `hooks` must not be null. Call it once for a view, as the data key holds one record.
void connect_window_hooks(WebKitWebView* view, const std::string& label, std::shared_ptr<const WindowHooks> hooks,
                          ViewOf view_of) {
    auto* rec = new HookRec{label, std::move(hooks), std::move(view_of)};
    g_object_set_data_full(G_OBJECT(view), "quillmar-window-hooks", rec,
                           [](gpointer p) { delete static_cast<HookRec*>(p); });
    // WebKit otherwise blocks window.open without a user gesture before "create" is emitted, and
    // the hook would not be asked. Read through `rec`, since `hooks` has been moved from.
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
        // The Menu is a temporary: add_items may use it during the call but must not keep a
        // reference to it.
        add_items(GTK_MENU_SHELL(inner), Menu{sub.items});
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), inner);
        gtk_menu_shell_append(bar, top);
    }
}

}  // namespace quillmar::webview::gtk
