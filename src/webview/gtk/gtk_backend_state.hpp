#pragma once
// What the GTK backend holds while an application runs, shared by the backend's own files in
// this folder: the schemes (gtk_schemes.cpp), the windows and their menus (gtk_windows.cpp), the
// tray (gtk_tray.cpp), the web context (gtk_web_context.cpp), the automation session
// (gtk_automation.cpp), and make_gtk_backend (gtk_backend.cpp), which joins them. Main thread
// only.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "webview/backend.hpp"
#include "webview/gtk/status_notifier.hpp"
#include "webview/unix/single_instance.hpp"
#include "webview/window_fit.hpp"

namespace quillmar::webview::gtk {

struct GtkWin;
struct TrayRec;

struct State {
    BackendHooks hooks;
    StartOptions options;
    WebKitWebContext* context = nullptr;
    WebKitWebView* automated_view = nullptr;  // handed to the WebDriver session
    std::map<std::string, std::unique_ptr<GtkWin>> windows;
    std::vector<std::unique_ptr<TrayRec>> trays;
    std::unique_ptr<SingleInstanceGuard> guard;
    int exit_code = 0;
    bool quit_requested = false;
    std::vector<guint> end_signal_sources;  // while the application takes the system's end requests
    ~State();
};

struct GtkWin {
    State* state = nullptr;
    std::string label;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    bool context_menu = true;
    bool minimized = false;
    bool maximized = false;
    bool bridge = false;
    WindowSize min_asked;  // the minimum the window was created with, before any fit
};

struct TrayRec {
    State* state = nullptr;
    std::string id;
    std::unique_ptr<StatusNotifier> item;  // the StatusNotifierItem, when a watcher was there
    GtkStatusIcon* icon = nullptr;         // else the XEmbed icon
    GtkWidget* menu = nullptr;  // owned (ref-sunk)
    bool menu_on_left = true;
    bool shown = true;  // what the core was last told
};

// Schemes belong to the process-wide context and are registered once; they serve whichever
// application is running now.
extern State* g_current;

// ---- schemes (gtk_schemes.cpp)
void register_schemes(State* s);

// ---- windows (gtk_windows.cpp)
GdkPixbuf* pixbuf_from(const Image& image);
std::string label_of_view(State* s, WebKitWebView* view);
GtkWin* find_window(State* s, const std::string& label);
// Menu items whose activation reaches the core as a window menu's (tray_id "") or the tray's.
void add_menu_items(State* s, GtkMenuShell* shell, const Menu& menu, const std::string& tray_id);
Status create_window(State* s, const WindowConfig& c);
Status window_op(State* s, const std::string& label, WindowOp op);
Result<bool> window_query(State* s, const std::string& label, WindowQuery q);
Status eval_in_window(State* s, const std::string& label, const std::string& script);
Status emit_to_window(State* s, const std::string& label, const std::string& message);
Status ask_in_window(State* s, const std::string& label, const ConfirmDialog& dialog,
                     std::function<void(bool)> answered);
// Closes every window without telling the core (the application is going away).
void destroy_windows(State& s);

// ---- tray (gtk_tray.cpp)
Result<std::string> create_tray(State* s, const TrayConfig& c);
// Takes every tray icon away without telling the core.
void remove_trays(State& s);

// ---- web context (gtk_web_context.cpp)
// The shared context of every window; with folders of our own, WebKit keeps its storage there.
WebKitWebContext* make_context(const WebsiteDataFolders& folders);

// ---- automation (gtk_automation.cpp)
// Lets a WebDriver session drive the main window.
void allow_automation(State* s);

}  // namespace quillmar::webview::gtk
