// The backend's tray icon: a StatusNotifierItem where a watcher is on the session bus, else the
// XEmbed icon where something owns the system-tray selection.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>
// Xlib defines these as macros; ours are types.
#undef Status
#undef Bool

#include <memory>
#include <string>

#include "webview/gtk/c_boundary.hpp"
#include "webview/gtk/gtk_backend_state.hpp"
#include "webview/gtk/tray_events.hpp"

namespace quillmar::webview::gtk {

namespace {

// Puts one tray icon on screen and passes its clicks, menu choices and visibility changes to the
// core's hooks. create_tray picks the route once, by whether a watcher is present, and fills a
// TrayRec that both routes share. The callbacks of either route hold a raw pointer to that record,
// so it must stay at one address for as long as they can fire. remove_trays cuts the callbacks off
// before it releases the icon and the menu.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

gboolean on_tray_button(GtkStatusIcon*, GdkEventButton* e, gpointer data) {
    auto* t = static_cast<TrayRec*>(data);
    // Opening the menu and reporting the event are decided separately, so one button event may do
    // both.
    if (t->menu && tray_menu_pops_up(e->type, e->button, t->menu_on_left)) {
        gtk_menu_popup_at_pointer(GTK_MENU(t->menu), reinterpret_cast<GdkEvent*>(e));
    }
    if (auto ev = tray_event_for_button(e->type, e->button)) {
        c_boundary([&] { t->state->hooks.tray_event(t->id, *ev); });
    }
    return TRUE;  // our rules, not GtkStatusIcon's activate / popup-menu defaults
}

// The host came or went: the core keeps windows reachable while no icon is shown.
void report_tray_shown(TrayRec* t, bool shown) {
    // A record starts out as shown, so a first report of true is dropped and a first report of
    // false reaches the core.
    if (t->shown == shown) return;
    t->shown = shown;
    c_boundary([&] {
        if (t->state->hooks.tray_shown) t->state->hooks.tray_shown(t->id, shown);
    });
}

void on_status_icon_embedded(GObject* icon, GParamSpec*, gpointer data) {
    report_tray_shown(static_cast<TrayRec*>(data), gtk_status_icon_is_embedded(GTK_STATUS_ICON(icon)) != FALSE);
}

// The XEmbed icon, only where something owns the system-tray selection: elsewhere it would
// never be seen.
Status check_xembed_host() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return err("no display for a tray icon");
    // GDK_DISPLAY_XDISPLAY is valid only for an X11 display, so this test has to come before it.
    if (!GDK_IS_X11_DISPLAY(display)) {
        return err("no StatusNotifierItem host on the session bus, and tray icons of the X11 kind need an X11 display");
    }
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    // The selection is named per screen: on screen 0 this gives "_NET_SYSTEM_TRAY_S0".
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(x));
    if (XGetSelectionOwner(x, XInternAtom(x, selection.c_str(), False)) == None) {
        return err("no system tray host on this display");
    }
    return {};
}

Status show_status_notifier(TrayRec* t, const TrayConfig& c) {
    const char* program = g_get_prgname();
    StatusNotifier::Handlers handlers;
    handlers.on_click = [t](const TrayIconEvent& e) { c_boundary([&] { t->state->hooks.tray_event(t->id, e); }); };
    handlers.on_menu_item = [t](const std::string& item_id) {
        c_boundary([&] { t->state->hooks.tray_menu_event(t->id, item_id); });
    };
    handlers.on_shown = [t](bool shown) { report_tray_shown(t, shown); };
    // With the program name "demo" and the record "tray-1" the first field is "demo-tray-1"; with
    // no program name set it is "app-tray-1".
    auto item = StatusNotifier::create(
        {std::string(program ? program : "app") + "-" + t->id, c.tooltip, c.icon, c.menu, c.show_menu_on_left_click},
        t->menu, std::move(handlers));
    if (!item) return err(item.error());
    t->item = std::move(item).value();
    return {};
}

void show_xembed_icon(TrayRec* t, const TrayConfig& c) {
    t->icon = gtk_status_icon_new();
    if (c.icon) {
        GdkPixbuf* p = pixbuf_from(*c.icon);
        gtk_status_icon_set_from_pixbuf(t->icon, p);
        // The status icon keeps its own reference to the pixbuf, so ours is dropped here.
        g_object_unref(p);
    }
    gtk_status_icon_set_tooltip_text(t->icon, c.tooltip.c_str());
    // Press and release share one handler, which tells them apart by the event's type.
    g_signal_connect(t->icon, "button-press-event", G_CALLBACK(on_tray_button), t);
    g_signal_connect(t->icon, "button-release-event", G_CALLBACK(on_tray_button), t);
    g_signal_connect(t->icon, "notify::embedded", G_CALLBACK(on_status_icon_embedded), t);
    gtk_status_icon_set_visible(t->icon, TRUE);
}

}  // namespace

Result<std::string> create_tray(State* s, const TrayConfig& c) {
    const bool indicator = status_notifier_watcher_present();
    if (!indicator) QM_TRY(check_xembed_host());
    auto t = std::make_unique<TrayRec>();
    t->state = s;
    t->id = "tray-" + std::to_string(s->trays.size() + 1);
    t->menu_on_left = c.show_menu_on_left_click;
    if (c.menu) {
        t->menu = gtk_menu_new();
        // A new menu has a floating reference; sinking it makes the record the owner, which the
        // unref on failure or in remove_trays balances.
        g_object_ref_sink(t->menu);
        add_menu_items(s, GTK_MENU_SHELL(t->menu), *c.menu, t->id);
        gtk_widget_show_all(t->menu);
    }
    if (indicator) {
        // The id and menu must be set by now, since the item is given both.
        if (Status shown = show_status_notifier(t.get(), c); !shown) {
            if (t->menu) g_object_unref(t->menu);
            return err(shown.error());
        }
    } else {
        show_xembed_icon(t.get(), c);
    }
    std::string id = t->id;
    // Moving the pointer leaves the TrayRec where it is, so the callbacks' pointers stay good.
    s->trays.push_back(std::move(t));
    return id;
}

void remove_trays(State& s) {
    for (auto& t : s.trays) {
        t->item.reset();
        if (t->icon) {
            // Matching by data removes all three handlers at once, before hiding the icon can
            // change "embedded" and trigger a report.
            g_signal_handlers_disconnect_by_data(t->icon, t.get());
            gtk_status_icon_set_visible(t->icon, FALSE);
            g_object_unref(t->icon);
        }
        if (t->menu) g_object_unref(t->menu);
    }
}

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace quillmar::webview::gtk
