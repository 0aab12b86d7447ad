/*
 * Runs the application's windows, tray icons and custom URL schemes on GTK and WebKitGTK.
 * make_gtk_backend returns a set of functions that share one State; `start` has to come first, as
 * it opens the display, stores the hooks and makes the web context the windows use. Signals and
 * scheme requests arrive in C callbacks, which find their window, tray or application record and
 * call the matching hook. Those callbacks hold plain pointers to the records, so State's
 * destructor disconnects them before the records are freed.
 */
#include "webview/gtk/gtk_backend.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
// Xlib defines these as macros; ours are types.
#undef Status
#undef Bool

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "support/panic.hpp"
#include "webview/bridge.hpp"
#include "webview/gtk/body_read.hpp"
#include "webview/gtk/gtk_windows.hpp"
#include "webview/gtk/native_dialog.hpp"
#include "webview/gtk/navigation.hpp"
#include "webview/gtk/web_proxy.hpp"
#include "webview/gtk/status_notifier.hpp"
#include "webview/gtk/tray_events.hpp"
#include "webview/ipc_internal.hpp"
#include "webview/unix/single_instance.hpp"
#include "webview/window_fit.hpp"

namespace quillmar::webview {

namespace {

// Nothing may unwind through GTK's C frames.
template <class F>
auto boundary(F&& f, decltype(f()) fallback) -> decltype(f()) {
    // `fallback` has f's own result type, so f must return something; callers with nothing to give
    // back return 0.
    try {
        return f();
    } catch (...) {
        support::report_escaped_exception(std::current_exception());
        return fallback;
    }
}

struct GtkWin;
struct TrayRec;

// The Backend's functions share ownership of this, while GTK's callbacks and g_current hold plain
// pointers to it. It goes when the last of those functions does, and the destructor then takes
// down the windows and trays that are left.
struct State {
    BackendHooks hooks;
    StartOptions options;
    WebKitWebContext* context = nullptr;
    WebKitWebView* automated_view = nullptr;  // handed to the WebDriver session
    // Keyed by GtkWin::label. An entry leaves the map in on_destroy, so a label found here means
    // GTK has not destroyed the window yet.
    std::map<std::string, std::unique_ptr<GtkWin>> windows;
    std::vector<std::unique_ptr<TrayRec>> trays;
    std::unique_ptr<SingleInstanceGuard> guard;
    int exit_code = 0;
    // Kept apart from the GTK loop's own state, so that a quit asked for before gtk_main has
    // started still counts.
    bool quit_requested = false;
    ~State();
};

// One open window. Its address is the data of the window's signal handlers and of its X event
// filter, so it must not move; holding it by unique_ptr keeps the address fixed while the record
// is moved into or out of the map.
struct GtkWin {
    State* state = nullptr;
    std::string label;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    bool context_menu = true;
    // This and `maximized` hold what the last window-state event said, not what was last asked
    // for.
    bool minimized = false;
    bool maximized = false;
    bool bridge = false;
    WindowSize min_asked;  // the minimum the window was created with, before any fit
};

// One tray icon, shown through either `item` or `icon`, never both. Records are added by
// create_tray and stay until State is destroyed, which is what keeps the raw pointers in their
// handlers valid.
struct TrayRec {
    State* state = nullptr;
    std::string id;
    std::unique_ptr<StatusNotifier> item;  // the StatusNotifierItem, when a watcher was there
    GtkStatusIcon* icon = nullptr;         // else the XEmbed icon
    GtkWidget* menu = nullptr;  // owned (ref-sunk)
    bool menu_on_left = true;
    bool shown = true;  // what the core was last told
};

// What a menu item's handler needs to route its click. Each belongs to one signal connection and
// is deleted by free_menu_item when that connection goes.
struct MenuItemRec {
    State* state;
    std::string tray_id;  // "" for a window menu
    std::string item_id;
};

// The pixels are four bytes each with no padding between rows, so an image 32 wide has a row
// length of 128 bytes. g_bytes_new copies them, which lets the pixbuf outlive `image`; the caller
// owns the reference returned.
GdkPixbuf* pixbuf_from(const Image& image) {
    GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
    GdkPixbuf* p = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                             static_cast<int>(image.height), static_cast<int>(image.width) * 4);
    g_bytes_unref(bytes);
    return p;
}

// Gives an empty string for a view that is in no open window.
std::string label_of_view(State* s, WebKitWebView* view) {
    for (const auto& [label, w] : s->windows) {
        if (w->view == view) return label;
    }
    return {};
}

// ---- schemes ----------------------------------------------------------------------------

void finish_request(WebKitURISchemeRequest* r, SchemeResponse resp) {
    // The stream reads the body where it lies: a reply of many megabytes is not copied on the
    // window's thread.
    auto* body = new std::string(std::move(resp.body));
    // The heap string belongs to the GBytes now and is deleted with its last reference. The stream
    // holds one, so the body can outlive this function while WebKit is still reading it.
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GInputStream* in = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* wr = webkit_uri_scheme_response_new(in, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(wr, static_cast<guint>(resp.status),
                                          soup_status_get_phrase(static_cast<guint>(resp.status)));
    SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [k, v] : resp.headers) {
        soup_message_headers_append(h, k.c_str(), v.c_str());
        // The content type is set on the response as well as in the headers. Header names are
        // compared without regard to case, so "content-type" counts too.
        if (g_ascii_strcasecmp(k.c_str(), "Content-Type") == 0) webkit_uri_scheme_response_set_content_type(wr, v.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(wr, h);  // takes h
    webkit_uri_scheme_request_finish_with_response(r, wr);
    // Drops only our own references; the response and the stream live on for as long as WebKit
    // needs them.
    g_object_unref(wr);
    g_object_unref(in);
    g_bytes_unref(bytes);
}

// Schemes belong to the process-wide context and are registered once; they serve whichever
// application is running now.
State* g_current = nullptr;

// The request's line and headers, as the scheme handler gets them (the body comes later).
SchemeRequest request_head(State* s, WebKitURISchemeRequest* r) {
    SchemeRequest req;
    const char* method = webkit_uri_scheme_request_get_http_method(r);
    req.method = method ? method : "GET";
    const char* uri = webkit_uri_scheme_request_get_uri(r);
    req.url = uri ? uri : "";
    std::tie(req.path, req.query) = split_url_path(req.url);
    if (SoupMessageHeaders* h = webkit_uri_scheme_request_get_http_headers(r)) {
        soup_message_headers_foreach(
            h,
            [](const char* name, const char* value, gpointer data) {
                // Appending keeps repeated headers as separate entries, in the order they came.
                static_cast<Headers*>(data)->emplace_back(name, value);
            },
            &req.headers);
    }
    req.window_label = label_of_view(s, webkit_uri_scheme_request_get_web_view(r));
    return req;
}

// The size the request announces for its body; 0 when it does not say.
std::size_t announced_length(const SchemeRequest& head) {
    const std::optional<std::string> length = find_header(head.headers, "Content-Length");
    // Text without leading digits gives 0, the same as no header. The number is only a hint:
    // read_body reserves no more than its limit, whatever is announced here.
    return length ? std::strtoull(length->c_str(), nullptr, 10) : 0;
}

// Reads the body of `r`, if it has one, and hands it to `take` (at once when there is none).
void read_request_body(WebKitURISchemeRequest* r, std::size_t expected, std::function<void(BodyRead)> take) {
    GInputStream* in = webkit_uri_scheme_request_get_http_body(r);
    if (!in) return take(BodyRead{});
    // read_body takes over the stream reference obtained above, so there is nothing to release
    // here.
    read_body(in, kMaxRequestBody, expected, std::move(take));
}

const SchemeResponse kTooLarge{413, {{"Content-Type", "text/plain"}}, "request body too large"};

// A page or asset request: served once its body is read (a form post's).
void serve_when_read(WebKitURISchemeRequest* r, SchemeResponse (*serve)(State* s, const SchemeRequest& req)) {
    State* s = g_current;
    if (!s) return finish_request(r, SchemeResponse{503, {}, ""});
    SchemeRequest req = request_head(s, r);
    // The body is read after this callback has returned, so the request needs a reference of its
    // own until then. Unref drops it on each way out of the lambda.
    g_object_ref(r);
    // Worked out in a statement of its own because `req` is moved into the lambda within the call
    // below.
    const std::size_t expected = announced_length(req);
    read_request_body(r, expected, [r, serve, req = std::move(req)](BodyRead body) mutable {
        struct Unref {
            WebKitURISchemeRequest* r;
            ~Unref() { g_object_unref(r); }
        } unref{r};
        // The application may have ended, or another may have started, while the body was being
        // read. The current one is therefore looked up again, and the earlier pointer is not used.
        State* now = g_current;
        if (!now) return finish_request(r, SchemeResponse{503, {}, ""});
        if (body.too_large) return finish_request(r, kTooLarge);
        req.body = std::move(body.bytes);
        // An exception from the handler becomes a 500 reply, so the page still gets an answer.
        finish_request(r, boundary([&] { return serve(now, req); }, SchemeResponse{500, {}, ""}));
    });
}

SchemeResponse serve_app(State* s, const SchemeRequest& req) { return s->hooks.app_request(req); }
SchemeResponse serve_asset(State* s, const SchemeRequest& req) { return s->hooks.asset_request(req); }

// A call takes its place among the others as it arrives; its body follows once read.
void on_ipc_scheme(WebKitURISchemeRequest* r, gpointer) {
    State* s = g_current;
    if (!s) return finish_request(r, SchemeResponse{503, {}, ""});
    SchemeRequest head = request_head(s, r);
    g_object_ref(r);
    // Shared by all copies of `finish`: the first response is sent and the request's reference
    // dropped, and later calls do nothing. This lets the core answer at any time, even before it
    // returns its body receiver.
    auto finished = std::make_shared<bool>(false);
    auto finish = [r, finished](SchemeResponse resp) {
        if (*finished) return;
        *finished = true;
        finish_request(r, std::move(resp));
        g_object_unref(r);
    };
    // Taken before `head` is moved into the hook.
    const std::size_t expected = announced_length(head);
    // The core sees the head first and returns the function that will receive the body. An
    // exception gives an empty receiver, which ends in the same 500 as a core that returned none.
    BodyReceiver take = boundary([&] { return s->hooks.ipc_request(std::move(head), finish); }, BodyReceiver{});
    if (!take) {
        finish(SchemeResponse{500, {}, ""});  // nothing, when the core has answered already
        return;
    }
    read_request_body(r, expected, std::move(take));
}

void on_app_scheme(WebKitURISchemeRequest* r, gpointer) { serve_when_read(r, serve_app); }
void on_asset_scheme(WebKitURISchemeRequest* r, gpointer) { serve_when_read(r, serve_asset); }

void register_schemes(State* s) {
    // A context is process-wide: register once even if a second application is built.
    static bool done = false;
    if (done) return;
    done = true;
    WebKitSecurityManager* sm = webkit_web_context_get_security_manager(s->context);
    const std::pair<std::string_view, WebKitURISchemeRequestCallback> schemes[] = {
        {kAppScheme, on_app_scheme}, {kAssetScheme, on_asset_scheme}, {kIpcScheme, on_ipc_scheme}};
    for (const auto& [name, cb] : schemes) {
        const std::string n(name);
        // No user data is passed: the registration outlives this State, so the handlers look up
        // g_current at each request instead.
        webkit_web_context_register_uri_scheme(s->context, n.c_str(), cb, nullptr, nullptr);
        // Secure, so the pages are a secure context and may fetch the others without a
        // mixed-content block; CORS-enabled, so cross-scheme fetches are possible at all.
        webkit_security_manager_register_uri_scheme_as_secure(sm, n.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(sm, n.c_str());
    }
}

// ---- windows ----------------------------------------------------------------------------

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<GtkWin*>(data);
    // TRUE tells GTK to keep the window. It is also the fallback, so a hook that throws leaves the
    // window open rather than closing it unasked.
    return boundary([&] { return w->state->hooks.close_requested(w->label) ? TRUE : FALSE; }, TRUE);
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* w = static_cast<GtkWin*>(data);
    State* s = w->state;
    const std::string label = w->label;
    auto it = s->windows.find(label);
    // Only this window's own entry is taken out; an entry that holds a different record under the
    // same label is left alone.
    if (it == s->windows.end() || it->second.get() != w) return;
    auto owned = std::move(it->second);  // freed when this callback returns
    // Erased before the hook runs, so the core already finds the window gone and can create
    // another with the same label from inside `destroyed`.
    s->windows.erase(it);
    // A pointer left behind could match a later view at the same address, and on_view_close would
    // then end the program.
    if (owned->view == s->automated_view) s->automated_view = nullptr;
    boundary(
        [&] {
            s->hooks.destroyed(label);
            return 0;
        },
        0);
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* e, gpointer data) {
    auto* w = static_cast<GtkWin*>(data);
    w->minimized = (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    w->maximized = (e->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    // FALSE lets GTK's other handlers see the event as well.
    return FALSE;
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer data) {
    return static_cast<GtkWin*>(data)->context_menu ? FALSE : TRUE;  // TRUE: no menu
}

void on_view_close(WebKitWebView*, gpointer data) {
    auto* w = static_cast<GtkWin*>(data);
    State* s = w->state;
    if (s->options.automation && w->view == s->automated_view) {
        // The driver closed its browsing context: the session, and the program, are over.
        // Any other window (a sign-in page calling window.close()) closes as usual.
        s->quit_requested = true;
        // gtk_main_quit needs a running loop. If there is none yet, the flag above keeps run_loop
        // from starting one, and the exit code stays at its initial 0.
        if (gtk_main_level() > 0) gtk_main_quit();
        return;
    }
    gtk_window_close(GTK_WINDOW(w->window));  // goes through the close request
}

// A crashed web process leaves a blank page: load it again rather than leave the window dead.
gboolean on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
    // A process ended on purpose through WebKit's API is not reloaded; only a crash or running out
    // of memory is.
    if (reason == WEBKIT_WEB_PROCESS_CRASHED || reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT) {
        webkit_web_view_reload(view);
    }
    return FALSE;
}

// The list is process-wide and made on first use, so hooks can be registered before any backend
// exists. Entries are not removed and apply to the windows of each later backend.
std::vector<GtkWindowCreatedHook>& created_hooks() {
    static std::vector<GtkWindowCreatedHook> hooks;
    return hooks;
}

void on_menu_item(GtkMenuItem*, gpointer data) {
    auto* m = static_cast<MenuItemRec*>(data);
    boundary(
        [&] {
            // An empty tray id marks an item of a window's menu, whose event carries the item id
            // alone.
            if (m->tray_id.empty()) {
                m->state->hooks.menu_event(m->item_id);
            } else {
                m->state->hooks.tray_menu_event(m->tray_id, m->item_id);
            }
            return 0;
        },
        0);
}

void free_menu_item(gpointer data, GClosure*) { delete static_cast<MenuItemRec*>(data); }

// Fills either a window's menu bar or a tray's menu; `tray_id` is empty for the first and decides
// which hook a click reaches. The items belong to `shell` once appended.
void add_menu_items(State* s, GtkMenuShell* shell, const Menu& menu, const std::string& tray_id) {
    for (const auto& item : menu.items) {
        GtkWidget* mi = gtk_menu_item_new_with_label(item.text.c_str());
        gtk_widget_set_sensitive(mi, item.enabled);
        // The record is allocated per item and handed over together with its destroy function, so
        // it lives exactly as long as the connection.
        g_signal_connect_data(mi, "activate", G_CALLBACK(on_menu_item), new MenuItemRec{s, tray_id, item.id},
                              free_menu_item, GConnectFlags(0));
        gtk_menu_shell_append(shell, mi);
    }
}

// The work area of the monitor a new window opens on: the one under the pointer, as window
// managers place it, else the primary one. None known: 0x0.
WindowSize work_area_for_new_window() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return {};
    GdkMonitor* monitor = nullptr;
    GdkSeat* seat = gdk_display_get_default_seat(display);
    if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr) {
        int x = 0, y = 0;
        gdk_device_get_position(pointer, nullptr, &x, &y);
        monitor = gdk_display_get_monitor_at_point(display, x, y);
    }
    // Each step covers a gap in the one before: there may be no pointer device, and a display need
    // not name a primary monitor, in which case its first monitor is taken.
    if (!monitor) monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return {};
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    return {area.width, area.height};
}

void set_min_size(GtkWindow* win, WindowSize min) {
    // With 0x0 there is no minimum to hold and no hint is set. A minimum in one direction only,
    // such as 300x0, still sets it.
    if (min.width <= 0 && min.height <= 0) return;
    GdkGeometry g{};
    g.min_width = min.width;
    g.min_height = min.height;
    gtk_window_set_geometry_hints(win, nullptr, &g, GDK_HINT_MIN_SIZE);
}

// The window manager's frame (title bar, borders) around the window, as it announces it.
std::optional<WindowFrame> frame_extents(Display* x, ::Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length of 4 counts 32-bit items: the left, right, top and bottom widths of the frame.
    if (XGetWindowProperty(x, window, property, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after, &data) !=
        Success) {
        return std::nullopt;
    }
    std::optional<WindowFrame> out;
    if (type == XA_CARDINAL && format == 32 && count == 4) {
        // Xlib returns 32-bit items as an array of long, even where long has 64 bits, so reading
        // them as int would give wrong values.
        const auto* v = reinterpret_cast<const long*>(data);
        out = WindowFrame{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                          static_cast<int>(v[3])};
    }
    // Xlib may have allocated data for a property of another type or length too, so it is freed
    // whether or not it was used.
    if (data) XFree(data);
    return out;
}

// The size and minimum fitted at creation leave out the frame the window manager adds; once it
// says how large that is, the window and its frame are fitted to the work area together.
GdkFilterReturn on_window_xevent(GdkXEvent* xevent, GdkEvent*, gpointer data) {
    auto* w = static_cast<GtkWin*>(data);
    const auto* e = static_cast<const XEvent*>(xevent);
    // A deleted property carries no sizes, and a maximized window has its size set by the window
    // manager, so both are left alone.
    if (e->type != PropertyNotify || e->xproperty.state != PropertyNewValue || w->maximized) {
        return GDK_FILTER_CONTINUE;
    }
    GdkWindow* gdk = gtk_widget_get_window(w->window);
    GdkDisplay* display = gdk ? gdk_window_get_display(gdk) : nullptr;
    if (!display || e->xproperty.atom != gdk_x11_get_xatom_by_name_for_display(display, "_NET_FRAME_EXTENTS")) {
        return GDK_FILTER_CONTINUE;
    }
    const auto frame = frame_extents(e->xproperty.display, e->xproperty.window, e->xproperty.atom);
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, gdk);
    if (!frame || !monitor) return GDK_FILTER_CONTINUE;
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    GtkWindow* win = GTK_WINDOW(w->window);
    WindowSize now;
    gtk_window_get_size(win, &now.width, &now.height);
    // Fitted from the minimum asked for at creation, not from the one now in force. Otherwise each
    // new announcement of the frame would shrink an already reduced minimum again.
    const WindowSizes fitted = fit_framed_window_sizes({now, w->min_asked}, *frame, {area.width, area.height});
    set_min_size(win, fitted.min);
    // Resizes only on a real difference, so a window that already fits is not disturbed.
    if (fitted.size.width != now.width || fitted.size.height != now.height) {
        gtk_window_resize(win, fitted.size.width, fitted.size.height);
    }
    // The filter only watches: GTK still gets the event on every path.
    return GDK_FILTER_CONTINUE;
}

// Builds the view and its window, connects the signals, files the record under its label, then
// runs the created hooks, starts the page and shows the window. The one failure, a popup whose
// opener has closed, is returned before any GTK window exists.
Status create_window(State* s, const WindowConfig& c) {
    auto w = std::make_unique<GtkWin>();
    w->state = s;
    w->label = c.label;
    w->bridge = c.bridge;
    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    if (c.bridge) {
        const std::string src(bridge_script());
        // Only our own pages get the bridge; the script checks its origin once more itself.
        const std::string app_pages = std::string(kAppOrigin) + "/*";
        // WebKit reads this list up to the null entry. The pattern covers every path under the
        // app's origin, and the script runs in the top frame only, before the page's own scripts.
        const char* const allow[] = {app_pages.c_str(), nullptr};
        WebKitUserScript* script = webkit_user_script_new(src.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
        webkit_user_content_manager_add_script(ucm, script);
        webkit_user_script_unref(script);
    }
    if (c.hooks) gtk::add_init_scripts(ucm, *c.hooks);
    // A popup answers its opener's request: a related view, which the engine loads itself.
    WebKitWebView* related = nullptr;
    if (c.hooks && c.hooks->popup) {
        auto it = s->windows.find(c.hooks->popup->opener_label);
        if (it == s->windows.end()) {
            // The view that would hold its own reference to the manager does not exist on this
            // path, so ours is the last to drop.
            g_object_unref(ucm);
            return err("the window " + c.hooks->popup->opener_label + " that asked for the popup is gone");
        }
        related = it->second->view;
    }
    if (related) {
        // A related view takes its web context from the opener's view, so only the other branch
        // names one.
        w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager",
                                               ucm, "is-controlled-by-automation",
                                               s->options.automation ? TRUE : FALSE, nullptr));
    } else {
        w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", s->context, "user-content-manager",
                                               ucm, "is-controlled-by-automation",
                                               s->options.automation ? TRUE : FALSE, nullptr));
    }
    // The view holds its own reference by now.
    g_object_unref(ucm);

    w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* win = GTK_WINDOW(w->window);
    gtk_window_set_title(win, c.title.c_str());
    const WindowSizes sizes =
        fit_window_sizes({{c.width, c.height}, {c.min_width, c.min_height}}, work_area_for_new_window());
    gtk_window_set_default_size(win, sizes.size.width, sizes.size.height);
    set_min_size(win, sizes.min);
    // Kept as asked, not as fitted: on_window_xevent starts from it once the frame's size is
    // known.
    w->min_asked = {c.min_width, c.min_height};
    gtk_window_set_decorated(win, c.decorations);
    gtk_window_set_resizable(win, c.resizable);
    gtk_window_set_focus_on_map(win, c.focused);
    if (s->options.default_window_icon) {
        GdkPixbuf* icon = pixbuf_from(*s->options.default_window_icon);
        gtk_window_set_icon(win, icon);
        g_object_unref(icon);
    }
    if (c.menu || (c.hooks && c.hooks->menu_bar)) {
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        GtkWidget* bar = gtk_menu_bar_new();
        // These items sit directly in the bar, while those of the hooks' menu bar go into
        // submenus. With both set, the direct items come first.
        if (c.menu) add_menu_items(s, GTK_MENU_SHELL(bar), *c.menu, "");
        if (c.hooks && c.hooks->menu_bar) {
            gtk::add_submenus(GTK_MENU_SHELL(bar), *c.hooks->menu_bar,
                              [s](GtkMenuShell* shell, const Menu& m) { add_menu_items(s, shell, m, ""); });
        }
        gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(w->view), TRUE, TRUE, 0);
        gtk_container_add(GTK_CONTAINER(w->window), box);
    } else {
        gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));
    }
    // `w` is moved into the map below, so the connections and the rest of this function use the
    // plain pointer.
    GtkWin* raw = w.get();
    g_signal_connect(w->window, "delete-event", G_CALLBACK(on_delete), raw);
    g_signal_connect(w->window, "destroy", G_CALLBACK(on_destroy), raw);
    g_signal_connect(w->window, "window-state-event", G_CALLBACK(on_window_state), raw);
    g_signal_connect(w->view, "context-menu", G_CALLBACK(on_context_menu), raw);
    g_signal_connect(w->view, "close", G_CALLBACK(on_view_close), raw);
    g_signal_connect(w->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
    // A window with the bridge is held to the app's own pages, apart from what the configuration
    // lets through. A window without it may go elsewhere, but must not show app pages inside
    // frames.
    if (c.bridge) {
        gtk::keep_to_app_origin(w->view, c.url, c.open_elsewhere, c.frame_allowed);
    } else {
        gtk::refuse_app_pages_in_frames(w->view);
    }
    if (c.hooks) {
        // Looks the view up by label at the time of the call, so a window that has closed
        // meanwhile gives null instead of a stale pointer.
        gtk::connect_window_hooks(w->view, c.label, c.hooks, [s](const std::string& label) -> WebKitWebView* {
            auto it = s->windows.find(label);
            return it == s->windows.end() ? nullptr : it->second->view;
        });
    }
    // Filed before the hooks run, so a hook that looks the window up by its label finds it.
    s->windows[c.label] = std::move(w);
    for (const auto& hook : created_hooks()) {
        // Each hook has a boundary of its own: one that throws is reported and the next still
        // runs.
        boundary(
            [&] {
                hook(c.label, c, GtkWindowParts{GTK_WINDOW(raw->window), raw->view});
                return 0;
            },
            0);
    }

    // Loaded after the hooks, so whatever they set on the view is in place for the first page.
    if (!related) webkit_web_view_load_uri(raw->view, c.url.c_str());
    // The X window exists only once realized, and the filter needs it. Adding the filter before
    // the window is shown means a frame size announced at mapping is not missed.
    gtk_widget_realize(raw->window);
    if (GdkWindow* gdk = gtk_widget_get_window(raw->window); gdk && GDK_IS_X11_WINDOW(gdk)) {
        gdk_window_add_filter(gdk, on_window_xevent, raw);
    }
    gtk_widget_show_all(raw->window);
    // Everything is shown first and only the window hidden again. The children stay marked
    // visible, so WindowOp::show, which shows the window alone, brings up its content too.
    if (!c.visible) gtk_widget_hide(raw->window);
    return {};
}

GtkWin* find(State* s, const std::string& label) {
    auto it = s->windows.find(label);
    return it == s->windows.end() ? nullptr : it->second.get();
}

// Raises and focuses the window. Asked for outside any event of ours (a tray host's call, a
// second start), GTK would date the request by our last input event, and window managers that
// prevent focus stealing refuse a request older than the focused window's; the X server's time
// now is what the user's request is.
void present(GtkWindow* win) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(win));
    if (gdk && GDK_IS_X11_WINDOW(gdk)) {
        gtk_window_present_with_time(win, gdk_x11_get_server_time(gdk));
    } else {
        gtk_window_present(win);
    }
}

Status window_op(State* s, const std::string& label, WindowOp op) {
    GtkWin* w = find(s, label);
    if (!w) return window_not_found(label);
    GtkWindow* win = GTK_WINDOW(w->window);
    switch (op) {
        case WindowOp::show: gtk_widget_show(w->window); break;
        case WindowOp::hide: gtk_widget_hide(w->window); break;
        case WindowOp::minimize: gtk_window_iconify(win); break;
        case WindowOp::unminimize: gtk_window_deiconify(win); break;
        case WindowOp::focus: present(win); break;
        // Only a request: it passes through on_delete, where the core can refuse it.
        case WindowOp::close: gtk_window_close(win); break;
        case WindowOp::toggle_maximize:
            // Goes by the last state the window manager reported, so a second toggle sent before
            // the first has taken effect repeats it.
            if (w->maximized) {
                gtk_window_unmaximize(win);
            } else {
                gtk_window_maximize(win);
            }
            break;
        case WindowOp::start_dragging: {
            // Called from a page's press, not from a GTK event: take the pointer as it is now.
            GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(w->window));
            GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
            if (!pointer) return err("no pointer to drag the window with");
            int x = 0, y = 0;
            gdk_device_get_position(pointer, nullptr, &x, &y);
            // The 1 is the primary mouse button, the one taken to be held down during the drag; x
            // and y are positions on the whole screen, as the pointer device gives them.
            gtk_window_begin_move_drag(win, 1, x, y, GDK_CURRENT_TIME);
            break;
        }
        case WindowOp::disable_context_menu: w->context_menu = false; break;
        case WindowOp::enable_context_menu: w->context_menu = true; break;
    }
    return {};
}

// ---- tray -------------------------------------------------------------------------------

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

gboolean on_tray_button(GtkStatusIcon*, GdkEventButton* e, gpointer data) {
    auto* t = static_cast<TrayRec*>(data);
    // Showing the menu does not replace the event: a click that opens it can also be reported to
    // the core below.
    if (t->menu && tray_menu_pops_up(e->type, e->button, t->menu_on_left)) {
        gtk_menu_popup_at_pointer(GTK_MENU(t->menu), reinterpret_cast<GdkEvent*>(e));
    }
    if (auto ev = tray_event_for_button(e->type, e->button)) {
        boundary(
            [&] {
                t->state->hooks.tray_event(t->id, *ev);
                return 0;
            },
            0);
    }
    return TRUE;  // our rules, not GtkStatusIcon's activate / popup-menu defaults
}

// The host came or went: the core keeps windows reachable while no icon is shown.
void report_tray_shown(TrayRec* t, bool shown) {
    // Only changes are passed on. As `shown` starts out true, a first report of true stays silent
    // and a first report of false reaches the core.
    if (t->shown == shown) return;
    t->shown = shown;
    boundary(
        [&] {
            if (t->state->hooks.tray_shown) t->state->hooks.tray_shown(t->id, shown);
            return 0;
        },
        0);
}

void on_status_icon_embedded(GObject* icon, GParamSpec*, gpointer data) {
    report_tray_shown(static_cast<TrayRec*>(data), gtk_status_icon_is_embedded(GTK_STATUS_ICON(icon)) != FALSE);
}

// The XEmbed icon, only where something owns the system-tray selection: elsewhere it would
// never be seen.
Status check_xembed_host() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return err("no display for a tray icon");
    if (!GDK_IS_X11_DISPLAY(display)) {
        return err("no StatusNotifierItem host on the session bus, and tray icons of the X11 kind need an X11 display");
    }
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    // The tray selection is named per screen: for screen 0 it is _NET_SYSTEM_TRAY_S0.
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(x));
    if (XGetSelectionOwner(x, XInternAtom(x, selection.c_str(), False)) == None) {
        return err("no system tray host on this display");
    }
    return {};
}

Result<std::string> create_tray(State* s, const TrayConfig& c) {
    // Decides once which kind of icon this tray gets. The check below comes before anything is
    // allocated, so its failure leaves nothing to undo.
    const bool indicator = status_notifier_watcher_present();
    if (!indicator) QM_TRY(check_xembed_host());
    auto t = std::make_unique<TrayRec>();
    t->state = s;
    // Records are only ever added, so the number is not used twice: the first tray is tray-1. A
    // creation that fails adds no record and leaves its number to the next one.
    t->id = "tray-" + std::to_string(s->trays.size() + 1);
    t->menu_on_left = c.show_menu_on_left_click;
    if (c.menu) {
        t->menu = gtk_menu_new();
        // The menu has no parent to own it. Sinking its floating reference makes it ours, to be
        // dropped on failure here or in State's destructor.
        g_object_ref_sink(t->menu);
        add_menu_items(s, GTK_MENU_SHELL(t->menu), *c.menu, t->id);
        gtk_widget_show_all(t->menu);
    }
    if (indicator) {
        const char* program = g_get_prgname();
        // The handlers keep this plain pointer. It stays valid because the record does not move
        // when its unique_ptr goes into `trays`, and the destructor resets the item before freeing
        // the record.
        TrayRec* raw = t.get();
        StatusNotifier::Handlers handlers;
        handlers.on_click = [raw](const TrayIconEvent& e) {
            boundary(
                [&] {
                    raw->state->hooks.tray_event(raw->id, e);
                    return 0;
                },
                0);
        };
        handlers.on_menu_item = [raw](const std::string& item_id) {
            boundary(
                [&] {
                    raw->state->hooks.tray_menu_event(raw->id, item_id);
                    return 0;
                },
                0);
        };
        handlers.on_shown = [raw](bool shown) { report_tray_shown(raw, shown); };
        auto item = StatusNotifier::create(
            {std::string(program ? program : "app") + "-" + t->id, c.tooltip, c.icon, c.menu, c.show_menu_on_left_click},
            t->menu, std::move(handlers));
        if (!item) {
            // TrayRec has no destructor that would drop the menu, so a failure has to do it by
            // hand.
            if (t->menu) g_object_unref(t->menu);
            return err(item.error());
        }
        t->item = std::move(item).value();
    } else {
        t->icon = gtk_status_icon_new();
        if (c.icon) {
            GdkPixbuf* p = pixbuf_from(*c.icon);
            gtk_status_icon_set_from_pixbuf(t->icon, p);
            g_object_unref(p);
        }
        gtk_status_icon_set_tooltip_text(t->icon, c.tooltip.c_str());
        // Presses and releases share one handler, which tells them apart by the event's type.
        g_signal_connect(t->icon, "button-press-event", G_CALLBACK(on_tray_button), t.get());
        g_signal_connect(t->icon, "button-release-event", G_CALLBACK(on_tray_button), t.get());
        g_signal_connect(t->icon, "notify::embedded", G_CALLBACK(on_status_icon_embedded), t.get());
        gtk_status_icon_set_visible(t->icon, TRUE);
    }
    // Copied out first, because the record is moved away on the next line.
    std::string id = t->id;
    s->trays.push_back(std::move(t));
    return id;
}

G_GNUC_END_IGNORE_DEPRECATIONS

// ---- web context ----

// The shared context of every window; with folders of our own, WebKit keeps its storage there.
WebKitWebContext* make_context(const WebsiteDataFolders& folders) {
    WebKitWebContext* context = nullptr;
    // One folder is enough to get a context of our own; the other is then passed as null, which
    // leaves its place to WebKit.
    if (!folders.data && !folders.cache) {
        context = webkit_web_context_get_default();
    } else {
        // Named strings, because the manager is given pointers into them and they must last until
        // it has been made.
        const std::string data = folders.data ? folders.data->string() : std::string();
        const std::string cache = folders.cache ? folders.cache->string() : std::string();
        WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
            "base-data-directory", folders.data ? data.c_str() : nullptr, "base-cache-directory",
            folders.cache ? cache.c_str() : nullptr, nullptr);
        context = webkit_web_context_new_with_website_data_manager(manager);
        g_object_unref(manager);
    }
    // Applies to the default context as well, and comes before any window exists, so no page is
    // loaded without it.
    gtk::apply_web_view_proxy(webkit_web_context_get_website_data_manager(context));
    return context;  // lives until the process ends, as the default context would
}

// ---- automation -------------------------------------------------------------------------

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
    auto* s = static_cast<State*>(data);
    // The driver's browsing context is our main window (the one with the bridge).
    s->automated_view = nullptr;
    // With several bridge windows the last by label wins; with none, the first window by label is
    // taken. With no window at all the driver gets null. The choice is remembered so that
    // on_view_close can tell the driver's window from the others.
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
    // The session asks for its view later, through this signal, and the window is picked only
    // then.
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

State::~State() {
    // A newer State may have taken the place already, and its pointer must stay.
    if (g_current == this) g_current = nullptr;
    for (auto& [label, w] : windows) {
        // Disconnected before the window is destroyed: on_destroy would otherwise erase from the
        // map this loop is walking and call into the core while it is being taken down.
        g_signal_handlers_disconnect_by_data(w->window, w.get());
        g_signal_handlers_disconnect_by_data(w->view, w.get());
        gtk_widget_destroy(w->window);
    }
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    for (auto& t : trays) {
        // The item goes before the menu it was given, and with it the handlers that point at this
        // record.
        t->item.reset();
        if (t->icon) {
            g_signal_handlers_disconnect_by_data(t->icon, t.get());
            gtk_status_icon_set_visible(t->icon, FALSE);
            g_object_unref(t->icon);
        }
        if (t->menu) g_object_unref(t->menu);
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
}

}  // namespace

// Serves the application that is running now. The pointers are borrowed and hold only until the
// window is destroyed, so callers should ask again rather than keep them.
std::optional<GtkWindowParts> gtk_window_parts(const std::string& label) {
    if (!g_current) return std::nullopt;
    GtkWin* w = find(g_current, label);
    if (!w) return std::nullopt;
    return GtkWindowParts{GTK_WINDOW(w->window), w->view};
}

std::string gtk_label_of_view(WebKitWebView* view) { return g_current ? label_of_view(g_current, view) : std::string(); }

// Takes effect for windows created from now on; those already open are not reported.
void on_gtk_window_created(GtkWindowCreatedHook hook) { created_hooks().push_back(std::move(hook)); }

Backend make_gtk_backend() {
    // Each function below that needs the State captures this shared pointer, so it lasts until
    // they are all gone.
    auto s = std::make_shared<State>();
    Backend b;
    b.start = [s](BackendHooks hooks, StartOptions options) -> Status {
        // Checked first, so without a display nothing is stored and g_current is left as it was.
        if (!gtk_init_check(nullptr, nullptr)) return err("cannot open a display for the window");
        s->hooks = std::move(hooks);
        s->options = std::move(options);
        s->context = make_context(s->options.website_data);
        // Set before the schemes are registered, since their handlers answer 503 while it is null.
        g_current = s.get();
        register_schemes(s.get());
        if (s->options.automation) {
            webkit_web_context_set_automation_allowed(s->context, TRUE);
            g_signal_connect(s->context, "automation-started", G_CALLBACK(on_automation_started), s.get());
        }
        return {};
    };
    b.create_window = [s](const WindowConfig& c) { return create_window(s.get(), c); };
    b.window_op = [s](const std::string& label, WindowOp op) { return window_op(s.get(), label, op); };
    b.window_query = [s](const std::string& label, WindowQuery q) -> Result<bool> {
        GtkWin* w = find(s.get(), label);
        if (!w) return window_not_found(label);
        switch (q) {
            // Visibility is asked of GTK directly, while the other two answers come from the last
            // window-state event and can lag behind a request just made.
            case WindowQuery::visible: return gtk_widget_get_visible(w->window) != FALSE;
            case WindowQuery::minimized: return w->minimized;
            case WindowQuery::maximized: return w->maximized;
        }
        return err("unknown query");
    };
    b.eval = [s](const std::string& label, const std::string& script) -> Status {
        GtkWin* w = find(s.get(), label);
        if (!w) return window_not_found(label);
        // No callback is given, so the script's value and any error it throws are dropped. Success
        // means only that the window was found and the script handed over.
        webkit_web_view_evaluate_javascript(w->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
        return {};
    };
    b.emit = [s](const std::string& label, const std::string& message) -> Status {
        GtkWin* w = find(s.get(), label);
        if (!w) return window_not_found(label);
        // Events are for our own pages only. The view's address may already name the next
        // page while the last one is still shown, so the page's own origin is checked too.
        const char* shown = webkit_web_view_get_uri(w->view);
        if (!shown || !is_app_url(shown)) return err("window " + label + " does not show the app");
        // The message is an argument of the function, never part of its source text.
        static const std::string kBody = std::string("if (location.origin !== '") + std::string(kAppOrigin) +
                                         "') return 0; const q = window.__QUILLMAR__; "
                                         "if (q && q.__emit) q.__emit(message); return 0;";
        GVariantBuilder args;
        g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&args, "{sv}", "message", g_variant_new_string(message.c_str()));
        // Sinking the floating reference makes the arguments ours across the call, and the unref
        // below drops them.
        GVariant* v = g_variant_ref_sink(g_variant_builder_end(&args));
        webkit_web_view_call_async_javascript_function(w->view, kBody.c_str(), -1, v, nullptr, nullptr, nullptr, nullptr,
                                                       nullptr);
        g_variant_unref(v);
        return {};
    };
    b.create_tray = [s](const TrayConfig& c) { return create_tray(s.get(), c); };
    b.run_loop = [s]() -> int {
        // The hook may create windows, and it may also quit, which is why the flag is read after
        // it and not before.
        s->hooks.loop_ready();
        if (!s->quit_requested) gtk_main();
        return s->exit_code;
    };
    b.quit = [s](int code) {
        // The first call decides: after quit(3), a later quit(0) returns here and run_loop still
        // gives 3.
        if (s->quit_requested) return;
        s->quit_requested = true;
        s->exit_code = code;
        if (gtk_main_level() > 0) gtk_main_quit();
    };
    b.post = [](std::function<void()> fn) {
        auto* heap = new std::function<void()>(std::move(fn));
        // GLib accepts this from any thread and runs the function on the main loop. The priority
        // is that of ordinary events, not the lower one idle work usually has. The destroy
        // function frees the heap copy after the single run, or unrun if the source is removed
        // first.
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer d) -> gboolean {
                boundary(
                    [&] {
                        (*static_cast<std::function<void()>*>(d))();
                        return 0;
                    },
                    0);
                return G_SOURCE_REMOVE;
            },
            heap, [](gpointer d) { delete static_cast<std::function<void()>*>(d); });
    };
    b.ask = [s](const std::string& label, const ConfirmDialog& dialog, std::function<void(bool)> answered) -> Status {
        GtkWin* w = find(s.get(), label);
        // An error means the dialog was not shown; otherwise the user's choice comes through
        // `answered`, not through this Status.
        if (!w) return window_not_found(label);
        show_native_confirm_dialog(GTK_WINDOW(w->window), dialog, std::move(answered));
        return {};
    };
    b.single_instance = [s](const std::string& identifier, const SecondInstance& self,
                            const std::optional<std::filesystem::path>& fallback_dir,
                            std::function<void(SecondInstance)> on_second, bool may_hand_over) -> Result<InstanceRole> {
        auto dir = QM_TRY(runtime_dir(fallback_dir));
        auto guard = QM_TRY(SingleInstanceGuard::acquire(dir, identifier, self, std::move(on_second), may_hand_over));
        // Read before the guard is moved into State, which holds it from here on.
        const InstanceRole role = guard->role();
        s->guard = std::move(guard);
        return role;
    };
    return b;
}

}  // namespace quillmar::webview
