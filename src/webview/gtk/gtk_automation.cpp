// A WebDriver session: the driver's browsing context is the main window.
#include <webkit2/webkit2.h>

#include "webview/gtk/gtk_backend_state.hpp"

namespace quillmar::webview::gtk {

namespace {

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
    auto* s = static_cast<State*>(data);
    // The driver's browsing context is our main window (the one with the bridge).
    s->automated_view = nullptr;
    for (const auto& [label, w] : s->windows) {
        if (w->bridge) s->automated_view = w->view;
    }
    if (!s->automated_view && !s->windows.empty()) s->automated_view = s->windows.begin()->second->view;
    return s->automated_view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    const char* name = g_get_prgname();
    webkit_application_info_set_name(info, name ? name : "quillmar");
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

}  // namespace

void allow_automation(State* s) {
    webkit_web_context_set_automation_allowed(s->context, TRUE);
    g_signal_connect(s->context, "automation-started", G_CALLBACK(on_automation_started), s);
}

}  // namespace quillmar::webview::gtk
