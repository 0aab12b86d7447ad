// The backend's windows: a GTK window around a web view (with a menu bar when asked), fitted to
// the work area, and what the core does to them and asks of them.
#include "webview/gtk/gtk_windows.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
// Xlib defines these as macros; ours are types.
#undef Status
#undef Bool

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "webview/bridge.hpp"
#include "webview/gtk/c_boundary.hpp"
#include "webview/gtk/gtk_backend_state.hpp"
#include "webview/gtk/native_dialog.hpp"
#include "webview/gtk/navigation.hpp"

namespace quillmar::webview::gtk {

namespace {

struct MenuItemRec {
    State* state;
    std::string tray_id;  // "" for a window menu
    std::string item_id;
};

void on_menu_item(GtkMenuItem*, gpointer data) {
    auto* m = static_cast<MenuItemRec*>(data);
    c_boundary([&] {
        if (m->tray_id.empty()) {
            m->state->hooks.menu_event(m->item_id);
        } else {
            m->state->hooks.tray_menu_event(m->tray_id, m->item_id);
        }
    });
}

void free_menu_item(gpointer data, GClosure*) { delete static_cast<MenuItemRec*>(data); }

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<GtkWin*>(data);
    return c_boundary([&] { return w->state->hooks.close_requested(w->label) ? TRUE : FALSE; }, TRUE);
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* w = static_cast<GtkWin*>(data);
    State* s = w->state;
    const std::string label = w->label;
    auto it = s->windows.find(label);
    if (it == s->windows.end() || it->second.get() != w) return;
    auto owned = std::move(it->second);  // freed when this callback returns
    s->windows.erase(it);
    if (owned->view == s->automated_view) s->automated_view = nullptr;
    c_boundary([&] { s->hooks.destroyed(label); });
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* e, gpointer data) {
    auto* w = static_cast<GtkWin*>(data);
    w->minimized = (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    w->maximized = (e->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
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
        if (gtk_main_level() > 0) gtk_main_quit();
        return;
    }
    gtk_window_close(GTK_WINDOW(w->window));  // goes through the close request
}

// A crashed web process leaves a blank page: load it again rather than leave the window dead.
gboolean on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
    if (reason == WEBKIT_WEB_PROCESS_CRASHED || reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT) {
        webkit_web_view_reload(view);
    }
    return FALSE;
}

std::vector<GtkWindowCreatedHook>& created_hooks() {
    static std::vector<GtkWindowCreatedHook> hooks;
    return hooks;
}

// ---- fitting to the screen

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
    if (!monitor) monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return {};
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    return {area.width, area.height};
}

void set_min_size(GtkWindow* win, WindowSize min) {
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
    if (XGetWindowProperty(x, window, property, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after, &data) !=
        Success) {
        return std::nullopt;
    }
    std::optional<WindowFrame> out;
    if (type == XA_CARDINAL && format == 32 && count == 4) {
        const auto* v = reinterpret_cast<const long*>(data);
        out = WindowFrame{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                          static_cast<int>(v[3])};
    }
    if (data) XFree(data);
    return out;
}

// The size and minimum fitted at creation leave out the frame the window manager adds; once it
// says how large that is, the window and its frame are fitted to the work area together.
GdkFilterReturn on_window_xevent(GdkXEvent* xevent, GdkEvent*, gpointer data) {
    auto* w = static_cast<GtkWin*>(data);
    const auto* e = static_cast<const XEvent*>(xevent);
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
    const WindowSizes fitted = fit_framed_window_sizes({now, w->min_asked}, *frame, {area.width, area.height});
    set_min_size(win, fitted.min);
    if (fitted.size.width != now.width || fitted.size.height != now.height) {
        gtk_window_resize(win, fitted.size.width, fitted.size.height);
    }
    return GDK_FILTER_CONTINUE;
}

// ---- creating a window

// The scripts a new view starts its pages with.
WebKitUserContentManager* content_for(const WindowConfig& c) {
    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    if (c.bridge) {
        const std::string src(bridge_script());
        // Only our own pages get the bridge; the script checks its origin once more itself.
        const std::string app_pages = std::string(kAppOrigin) + "/*";
        const char* const allow[] = {app_pages.c_str(), nullptr};
        WebKitUserScript* script = webkit_user_script_new(src.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
        webkit_user_content_manager_add_script(ucm, script);
        webkit_user_script_unref(script);
    }
    if (c.hooks) add_init_scripts(ucm, *c.hooks);
    return ucm;
}

// A popup answers its opener's request: a view related to the opener's, which the engine
// loads itself. Null for any other window.
Result<WebKitWebView*> related_view(State* s, const WindowConfig& c) {
    if (!c.hooks || !c.hooks->popup) return static_cast<WebKitWebView*>(nullptr);
    auto it = s->windows.find(c.hooks->popup->opener_label);
    if (it == s->windows.end()) {
        return err("the window " + c.hooks->popup->opener_label + " that asked for the popup is gone");
    }
    return it->second->view;
}

WebKitWebView* new_view(State* s, const WindowConfig& c, WebKitWebView* related) {
    WebKitUserContentManager* ucm = content_for(c);
    const gboolean automated = s->options.automation ? TRUE : FALSE;
    WebKitWebView* view =
        related ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager",
                                               ucm, "is-controlled-by-automation", automated, nullptr))
                : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", s->context, "user-content-manager",
                                               ucm, "is-controlled-by-automation", automated, nullptr));
    g_object_unref(ucm);
    return view;
}

// Title, size fitted to the work area, decorations and icon of a new window.
void set_up_toplevel(State* s, GtkWin* w, const WindowConfig& c) {
    w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* win = GTK_WINDOW(w->window);
    gtk_window_set_title(win, c.title.c_str());
    const WindowSizes sizes =
        fit_window_sizes({{c.width, c.height}, {c.min_width, c.min_height}}, work_area_for_new_window());
    gtk_window_set_default_size(win, sizes.size.width, sizes.size.height);
    set_min_size(win, sizes.min);
    w->min_asked = {c.min_width, c.min_height};
    gtk_window_set_decorated(win, c.decorations);
    gtk_window_set_resizable(win, c.resizable);
    gtk_window_set_focus_on_map(win, c.focused);
    if (s->options.default_window_icon) {
        GdkPixbuf* icon = pixbuf_from(*s->options.default_window_icon);
        gtk_window_set_icon(win, icon);
        g_object_unref(icon);
    }
}

// The view fills the window, under a menu bar when the window has one.
void pack_view(State* s, GtkWin* w, const WindowConfig& c) {
    if (!c.menu && !(c.hooks && c.hooks->menu_bar)) {
        gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));
        return;
    }
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* bar = gtk_menu_bar_new();
    if (c.menu) add_menu_items(s, GTK_MENU_SHELL(bar), *c.menu, "");
    if (c.hooks && c.hooks->menu_bar) {
        add_submenus(GTK_MENU_SHELL(bar), *c.hooks->menu_bar,
                     [s](GtkMenuShell* shell, const Menu& m) { add_menu_items(s, shell, m, ""); });
    }
    gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(w->view), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(w->window), box);
}

void connect_window(State* s, GtkWin* w, const WindowConfig& c) {
    g_signal_connect(w->window, "delete-event", G_CALLBACK(on_delete), w);
    g_signal_connect(w->window, "destroy", G_CALLBACK(on_destroy), w);
    g_signal_connect(w->window, "window-state-event", G_CALLBACK(on_window_state), w);
    g_signal_connect(w->view, "context-menu", G_CALLBACK(on_context_menu), w);
    g_signal_connect(w->view, "close", G_CALLBACK(on_view_close), w);
    g_signal_connect(w->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
    if (c.bridge) {
        keep_to_app_origin(w->view, c.url, c.open_elsewhere, c.frame_allowed);
    } else {
        refuse_app_pages_in_frames(w->view);
    }
    if (c.hooks) {
        connect_window_hooks(w->view, c.label, c.hooks, [s](const std::string& label) -> WebKitWebView* {
            GtkWin* found = find_window(s, label);
            return found ? found->view : nullptr;
        });
    }
}

// Loads the page (a popup's view loads its own) and shows the window unless it starts hidden.
void open_window(GtkWin* w, const WindowConfig& c, bool related) {
    if (!related) webkit_web_view_load_uri(w->view, c.url.c_str());
    gtk_widget_realize(w->window);
    if (GdkWindow* gdk = gtk_widget_get_window(w->window); gdk && GDK_IS_X11_WINDOW(gdk)) {
        gdk_window_add_filter(gdk, on_window_xevent, w);
    }
    gtk_widget_show_all(w->window);
    if (!c.visible) gtk_widget_hide(w->window);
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

// Called from a page's press, not from a GTK event: takes the pointer as it is now.
Status start_dragging(GtkWin* w) {
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(w->window));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return err("no pointer to drag the window with");
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(GTK_WINDOW(w->window), 1, x, y, GDK_CURRENT_TIME);
    return {};
}

}  // namespace

GdkPixbuf* pixbuf_from(const Image& image) {
    GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
    GdkPixbuf* p = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                             static_cast<int>(image.height), static_cast<int>(image.width) * 4);
    g_bytes_unref(bytes);
    return p;
}

std::string label_of_view(State* s, WebKitWebView* view) {
    for (const auto& [label, w] : s->windows) {
        if (w->view == view) return label;
    }
    return {};
}

GtkWin* find_window(State* s, const std::string& label) {
    auto it = s->windows.find(label);
    return it == s->windows.end() ? nullptr : it->second.get();
}

void add_menu_items(State* s, GtkMenuShell* shell, const Menu& menu, const std::string& tray_id) {
    for (const auto& item : menu.items) {
        GtkWidget* mi = gtk_menu_item_new_with_label(item.text.c_str());
        gtk_widget_set_sensitive(mi, item.enabled);
        g_signal_connect_data(mi, "activate", G_CALLBACK(on_menu_item), new MenuItemRec{s, tray_id, item.id},
                              free_menu_item, GConnectFlags(0));
        gtk_menu_shell_append(shell, mi);
    }
}

Status create_window(State* s, const WindowConfig& c) {
    WebKitWebView* related = QM_TRY(related_view(s, c));
    auto w = std::make_unique<GtkWin>();
    w->state = s;
    w->label = c.label;
    w->bridge = c.bridge;
    w->view = new_view(s, c, related);
    set_up_toplevel(s, w.get(), c);
    pack_view(s, w.get(), c);
    GtkWin* raw = w.get();
    connect_window(s, raw, c);
    s->windows[c.label] = std::move(w);
    for (const auto& hook : created_hooks()) {
        c_boundary([&] { hook(c.label, c, GtkWindowParts{GTK_WINDOW(raw->window), raw->view}); });
    }
    open_window(raw, c, related != nullptr);
    return {};
}

Status window_op(State* s, const std::string& label, WindowOp op) {
    GtkWin* w = find_window(s, label);
    if (!w) return window_not_found(label);
    GtkWindow* win = GTK_WINDOW(w->window);
    switch (op) {
        case WindowOp::show: gtk_widget_show(w->window); break;
        case WindowOp::hide: gtk_widget_hide(w->window); break;
        case WindowOp::minimize: gtk_window_iconify(win); break;
        case WindowOp::unminimize: gtk_window_deiconify(win); break;
        case WindowOp::focus: present(win); break;
        case WindowOp::close: gtk_window_close(win); break;
        case WindowOp::toggle_maximize:
            if (w->maximized) {
                gtk_window_unmaximize(win);
            } else {
                gtk_window_maximize(win);
            }
            break;
        case WindowOp::start_dragging: return start_dragging(w);
        case WindowOp::disable_context_menu: w->context_menu = false; break;
        case WindowOp::enable_context_menu: w->context_menu = true; break;
    }
    return {};
}

Result<bool> window_query(State* s, const std::string& label, WindowQuery q) {
    GtkWin* w = find_window(s, label);
    if (!w) return window_not_found(label);
    switch (q) {
        case WindowQuery::visible: return gtk_widget_get_visible(w->window) != FALSE;
        case WindowQuery::minimized: return w->minimized;
        case WindowQuery::maximized: return w->maximized;
    }
    return err("unknown query");
}

Status eval_in_window(State* s, const std::string& label, const std::string& script) {
    GtkWin* w = find_window(s, label);
    if (!w) return window_not_found(label);
    webkit_web_view_evaluate_javascript(w->view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    return {};
}

Status emit_to_window(State* s, const std::string& label, const std::string& message) {
    GtkWin* w = find_window(s, label);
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
    GVariant* v = g_variant_ref_sink(g_variant_builder_end(&args));
    webkit_web_view_call_async_javascript_function(w->view, kBody.c_str(), -1, v, nullptr, nullptr, nullptr, nullptr,
                                                   nullptr);
    g_variant_unref(v);
    return {};
}

Status ask_in_window(State* s, const std::string& label, const ConfirmDialog& dialog,
                     std::function<void(bool)> answered) {
    GtkWin* w = find_window(s, label);
    if (!w) return window_not_found(label);
    show_native_confirm_dialog(GTK_WINDOW(w->window), dialog, std::move(answered));
    return {};
}

void destroy_windows(State& s) {
    for (auto& [label, w] : s.windows) {
        g_signal_handlers_disconnect_by_data(w->window, w.get());
        g_signal_handlers_disconnect_by_data(w->view, w.get());
        gtk_widget_destroy(w->window);
    }
}

}  // namespace quillmar::webview::gtk

namespace quillmar::webview {

std::optional<GtkWindowParts> gtk_window_parts(const std::string& label) {
    if (!gtk::g_current) return std::nullopt;
    gtk::GtkWin* w = gtk::find_window(gtk::g_current, label);
    if (!w) return std::nullopt;
    return GtkWindowParts{GTK_WINDOW(w->window), w->view};
}

std::string gtk_label_of_view(WebKitWebView* view) {
    return gtk::g_current ? gtk::label_of_view(gtk::g_current, view) : std::string();
}

void on_gtk_window_created(GtkWindowCreatedHook hook) { gtk::created_hooks().push_back(std::move(hook)); }

}  // namespace quillmar::webview
