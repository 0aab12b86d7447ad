#pragma once
// The native parts of the GTK backend's windows, for backend code in this folder that adds
// behaviour to every window (navigation rules, page-load handlers, scripts).
//
//   on_gtk_window_created([](const std::string& label, const WindowConfig& c, GtkWindowParts p) {
//       g_signal_connect(p.view, "decide-policy", G_CALLBACK(on_decide), ...);
//   });
//   if (auto p = gtk_window_parts("main")) webkit_web_view_reload(p->view);
//
// Main thread only. Hooks are process-wide and run, in registration order, for each window
// after its view exists and before its page starts loading.
#include <functional>
#include <optional>
#include <string>

#include "webview/app.hpp"

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace quillmar::webview {

struct GtkWindowParts {
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
};

// The open window with this label in the running application, or none.
std::optional<GtkWindowParts> gtk_window_parts(const std::string& label);
// The label of the window showing `view`, or "" when it is none of ours.
std::string gtk_label_of_view(WebKitWebView* view);

using GtkWindowCreatedHook = std::function<void(const std::string& label, const WindowConfig& config, GtkWindowParts parts)>;
void on_gtk_window_created(GtkWindowCreatedHook hook);

}  // namespace quillmar::webview
