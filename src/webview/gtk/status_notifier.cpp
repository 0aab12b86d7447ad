/*
 * Publishes a tray icon on the session bus as a StatusNotifierItem and reports when a watcher has
 * accepted or lost it. create() exports the object and its menu, then asks for a bus name and
 * watches for the watcher; registration waits until both are there and is repeated when either
 * comes back. Hosts read the item through the property handler, and send clicks through the method
 * handler or the exported menu. GLib's callbacks carry a bare pointer to Impl, so it must stay at
 * one address, and its destructor ends what could still call it.
 */
#include "webview/gtk/status_notifier.hpp"

#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "webview/gtk/c_boundary.hpp"

namespace quillmar::webview {

namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPathPrefix = "/MenuBar/";
constexpr const char* kNoMenuPath = "/NO_DBUSMENU";  // what items without a menu name, by custom

// Keep this in step with on_property and on_method: each property listed needs an answer there of
// the type given here, and a new method with arguments other than two integers needs its own
// unpacking.
constexpr const char* kItemXml = R"XML(<node>
<interface name="org.kde.StatusNotifierItem">
  <property name="Category" type="s" access="read"/>
  <property name="Id" type="s" access="read"/>
  <property name="Title" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="WindowId" type="i" access="read"/>
  <property name="IconThemePath" type="s" access="read"/>
  <property name="IconName" type="s" access="read"/>
  <property name="IconPixmap" type="a(iiay)" access="read"/>
  <property name="OverlayIconName" type="s" access="read"/>
  <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionIconName" type="s" access="read"/>
  <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionMovieName" type="s" access="read"/>
  <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
  <property name="ItemIsMenu" type="b" access="read"/>
  <property name="Menu" type="o" access="read"/>
  <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
  <signal name="NewTitle"/>
  <signal name="NewIcon"/>
  <signal name="NewAttentionIcon"/>
  <signal name="NewOverlayIcon"/>
  <signal name="NewToolTip"/>
  <signal name="NewStatus"><arg name="status" type="s"/></signal>
</interface>
</node>)XML";

// Only a bus that is already there: GLib would otherwise autolaunch a daemon for this X display
// that outlives the program.
bool session_bus_known() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && address[0]) return true;
    // Only a yes or no is wanted, as GLib finds the address itself later. F_OK asks merely whether
    // the path exists.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && runtime[0] == '/' && ::access((std::string(runtime) + "/bus").c_str(), F_OK) == 0;
}

// An array of at most one picture, empty without an icon. The pixels are copied into the variant,
// so the local vector may go. A 32 by 32 icon carries 32 * 32 * 4 = 4096 bytes.
GVariant* pixmaps(const std::optional<Image>& icon) {
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
    if (icon) {
        const std::vector<std::uint8_t> argb = argb_pixels(*icon);
        g_variant_builder_add(&list, "(ii@ay)", static_cast<gint32>(icon->width), static_cast<gint32>(icon->height),
                              g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1));
    }
    return g_variant_builder_end(&list);
}

GVariant* no_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

// Opens `menu` at (x, y) on the screen, or at the pointer when the host gave no place. A host's
// call is no input event of ours, so the press that GTK wants to date the menu's grab by is made
// here.
void popup_menu(GtkWidget* menu, int x, int y) {
    // Does nothing without a menu, so the callers pass theirs unchecked.
    GdkDisplay* display = gdk_display_get_default();
    if (!menu || !display) return;
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    // Both coordinates at or below zero count as no place given: (0, 0) moves to the pointer,
    // while (0, 30) is kept.
    if (x <= 0 && y <= 0 && pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
    GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
    GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
    // The event owns a reference to its window and gdk_event_free drops it, so the borrowed root
    // window needs one more here.
    press->button.window = GDK_WINDOW(g_object_ref(root));
    press->button.time = GDK_CURRENT_TIME;
    press->button.button = GDK_BUTTON_SECONDARY;
    press->button.x = press->button.x_root = x;
    press->button.y = press->button.y_root = y;
    if (pointer) gdk_event_set_device(press, pointer);
    // A rectangle of one pixel: the menu's top left corner is put on the top left corner of that
    // spot.
    GdkRectangle at{x, y, 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(menu), root, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, press);
    gdk_event_free(press);
}

}  // namespace

// Blocks, for up to 2 s in the call alone. The question goes to the bus itself, so it does not
// start a watcher; a failure on the way counts as no watcher.
bool status_notifier_watcher_present() {
    if (!session_bus_known()) return false;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false;
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", kWatcherName), G_VARIANT_TYPE("(b)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    // Must be a gboolean: "b" writes one through the pointer, and that is wider than a C++ bool.
    gboolean owned = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    g_object_unref(bus);
    return owned != FALSE;
}

// Moves alpha to the front of each pixel, the byte order that the item protocol wants: 10, 20, 30,
// 255 becomes 255, 10, 20, 30.
std::vector<std::uint8_t> argb_pixels(const Image& image) {
    std::vector<std::uint8_t> out(image.rgba.size());
    // Written as i + 3 < size because size - 4 would wrap around for an empty image. Bytes after
    // the last whole pixel stay zero in the output.
    for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
        out[i] = image.rgba[i + 3];
        out[i + 1] = image.rgba[i];
        out[i + 2] = image.rgba[i + 1];
        out[i + 3] = image.rgba[i + 2];
    }
    return out;
}

// A dbusmenu label takes a single underscore as the mark of an access key, so each is doubled to
// show as text: "save_as" becomes "save__as". Going byte by byte suits UTF-8, where that byte is
// never part of a longer character.
std::string dbusmenu_label(const std::string& text) {
    std::string out;
    for (char c : text) {
        out.push_back(c);
        if (c == '_') out.push_back('_');
    }
    return out;
}

// Everything GLib's callbacks touch. Handles at null or zero mean not made yet, which lets the
// destructor clean up after a create() that stopped half way.
struct StatusNotifier::Impl {
    StatusNotifierItemConfig config;
    GtkWidget* gtk_menu = nullptr;  // a reference held
    Handlers handlers;
    GDBusConnection* bus = nullptr;
    std::string bus_name;
    guint object = 0;
    guint name_owner = 0;
    guint watch = 0;
    // The two conditions for registering. They come true in either order and may turn false again
    // at any time.
    bool name_acquired = false;
    bool watcher_there = false;
    GCancellable* pending = nullptr;  // the registration under way
    std::string menu_path;
    DbusmenuServer* menu_server = nullptr;
    DbusmenuMenuitem* menu_root = nullptr;

    // A cancelled registration still calls back later with this pointer, but on_registered leaves
    // on the cancelled error before using it. The bus is released last because the steps before it
    // still need the connection.
    ~Impl() {
        if (pending) {
            g_cancellable_cancel(pending);
            g_object_unref(pending);
        }
        if (watch) g_bus_unwatch_name(watch);
        if (name_owner) g_bus_unown_name(name_owner);
        if (object) g_dbus_connection_unregister_object(bus, object);
        if (menu_server) g_object_unref(menu_server);
        if (menu_root) g_object_unref(menu_root);
        if (gtk_menu) g_object_unref(gtk_menu);
        if (bus) g_object_unref(bus);
    }

    // May be called many times in an item's life: true after a registration, false when one fails
    // or when the name or the watcher is lost.
    void shown(bool value) {
        if (handlers.on_shown) c_boundary([&] { handlers.on_shown(value); });
    }

    // Hosts report a click as one finished act, so it is passed on as a release, with no press
    // before it.
    void click(MouseButton button) {
        TrayIconEvent e;
        e.kind = TrayIconEvent::Kind::click;
        e.button = button;
        e.state = ButtonState::up;
        if (handlers.on_click) c_boundary([&] { handlers.on_click(e); });
    }

    // Registers with the watcher once both our name and a watcher are there.
    void register_item() {
        // Called when the name is acquired and when the watcher appears; whichever comes second
        // gets past this line.
        if (!name_acquired || !watcher_there) return;
        if (pending) {
            g_cancellable_cancel(pending);
            g_object_unref(pending);
        }
        // A fresh one for each attempt, since a cancelled GCancellable would make the new call
        // fail at once.
        pending = g_cancellable_new();
        g_dbus_connection_call(bus, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                               g_variant_new("(s)", bus_name.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, pending,
                               on_registered, this);
    }

    static void on_registered(GObject* source, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (reply) g_variant_unref(reply);
        const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        if (error) g_error_free(error);
        if (cancelled) return;  // the item is gone, or a newer registration took over
        auto* self = static_cast<Impl*>(data);
        g_clear_object(&self->pending);
        // A refusal and the 5 s time-out both end as false. There is no retry until the name or
        // the watcher comes anew.
        self->shown(reply != nullptr);
    }

    static void on_name_acquired(GDBusConnection*, const gchar*, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        self->name_acquired = true;
        self->register_item();
    }

    static void on_name_lost(GDBusConnection*, const gchar*, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        // GLib also calls this when the name could not be taken in the first place; nothing was
        // shown then, so no loss is reported.
        if (!self->name_acquired) return;
        self->name_acquired = false;
        self->shown(false);
    }

    // Runs for each new owner of the watcher's name, so an item registers again after the
    // desktop's panel has been restarted.
    static void on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        self->watcher_there = true;
        self->register_item();
    }

    static void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        // GLib reports the watcher as vanished at the very start if there is none. Only a watcher
        // seen before makes this a loss worth reporting.
        const bool was = self->watcher_there;
        self->watcher_there = false;
        if (was) self->shown(false);
    }

    static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                          GVariant* params, GDBusMethodInvocation* call, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        const std::string name = method;
        gint32 x = 0, y = 0;
        // Scroll carries an integer and a string, which "(ii)" would not fit; it is answered below
        // and otherwise ignored. The arguments are read before the reply, which gives up the
        // invocation that holds them.
        if (name != "Scroll") g_variant_get(params, "(ii)", &x, &y);
        // Answered first: the host waits for nothing that follows.
        g_dbus_method_invocation_return_value(call, nullptr);
        // The click is reported whether or not the menu opened, so a handler that opens a window
        // on a left click should take menu_on_left_click into account.
        if (name == "Activate") {
            if (self->config.menu_on_left_click) popup_menu(self->gtk_menu, x, y);
            self->click(MouseButton::left);
        } else if (name == "SecondaryActivate") {
            self->click(MouseButton::middle);
        } else if (name == "ContextMenu") {
            // The program's own GTK menu, for hosts that ask the item to show it instead of
            // drawing the exported one.
            popup_menu(self->gtk_menu, x, y);
            self->click(MouseButton::right);
        }
    }

    // Answers from `config` at each read. A returned variant may be floating, as GDBus takes it
    // over.
    static GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                                 GError** error, gpointer data) {
        const auto* self = static_cast<Impl*>(data);
        const StatusNotifierItemConfig& c = self->config;
        const std::string name = property;
        if (name == "Category") return g_variant_new_string("ApplicationStatus");
        if (name == "Id") return g_variant_new_string(c.id.c_str());
        if (name == "Title") return g_variant_new_string(c.title.c_str());
        if (name == "Status") return g_variant_new_string("Active");
        if (name == "WindowId") return g_variant_new_int32(0);
        if (name == "IconPixmap") return pixmaps(c.icon);
        if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return no_pixmaps();
        if (name == "IconThemePath" || name == "IconName" || name == "OverlayIconName" ||
            name == "AttentionIconName" || name == "AttentionMovieName") {
            // The icon is offered as pixels only, so the names of themed icons stay empty.
            return g_variant_new_string("");
        }
        if (name == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), c.title.c_str(), "");
        if (name == "ItemIsMenu") return g_variant_new_boolean(c.menu_on_left_click);
        // An object path cannot be an empty string, so an item without a menu has to name some
        // valid path.
        if (name == "Menu") return g_variant_new_object_path(c.menu ? self->menu_path.c_str() : kNoMenuPath);
        // GDBus expects an error to be set whenever null is returned.
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No such property %s", property);
        return nullptr;
    }

    // A click on an item of the host's menu.
    struct MenuItemLink {
        Impl* self;
        std::string id;
    };

    // The link is freed together with the signal connection it was made for, so it lasts as long
    // as this handler can be called.
    static void on_menu_item_activated(DbusmenuMenuitem*, guint, gpointer data) {
        auto* link = static_cast<MenuItemLink*>(data);
        if (link->self->handlers.on_menu_item) c_boundary([&] { link->self->handlers.on_menu_item(link->id); });
    }

    // Needs config.menu to be set and menu_path to be chosen: the server must sit at the path that
    // the Menu property names. The menu is built once, as a flat list under a root that is not
    // itself shown.
    void publish_menu() {
        menu_root = dbusmenu_menuitem_new();
        for (const MenuItem& item : config.menu->items) {
            DbusmenuMenuitem* mi = dbusmenu_menuitem_new();
            dbusmenu_menuitem_property_set(mi, DBUSMENU_MENUITEM_PROP_LABEL, dbusmenu_label(item.text).c_str());
            dbusmenu_menuitem_property_set_bool(mi, DBUSMENU_MENUITEM_PROP_ENABLED, item.enabled);
            // The connection owns the new link: its destroy function runs when the handler is
            // disconnected or the item is finalized.
            g_signal_connect_data(
                mi, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(on_menu_item_activated),
                new MenuItemLink{this, item.id},
                [](gpointer link, GClosure*) { delete static_cast<MenuItemLink*>(link); }, GConnectFlags(0));
            dbusmenu_menuitem_child_append(menu_root, mi);
            g_object_unref(mi);  // the root holds it
        }
        menu_server = dbusmenu_server_new(menu_path.c_str());
        dbusmenu_server_set_root(menu_server, menu_root);
    }
};

StatusNotifier::StatusNotifier(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defined here, where Impl is a complete type, as unique_ptr needs that to delete it.
StatusNotifier::~StatusNotifier() = default;

// Success means that the item is published, not that it is visible: on_shown tells that later. On
// an early return Impl's destructor undoes what was done so far.
Result<std::unique_ptr<StatusNotifier>> StatusNotifier::create(StatusNotifierItemConfig config, GtkWidget* gtk_menu,
                                                              Handlers handlers) {
    // Checked before anything is made, so a refused icon leaves nothing to undo on the bus.
    if (config.icon) QM_TRY(check_image(*config.icon));
    auto impl = std::make_unique<Impl>();
    impl->config = std::move(config);
    impl->handlers = std::move(handlers);
    if (gtk_menu) impl->gtk_menu = GTK_WIDGET(g_object_ref(gtk_menu));
    GError* error = nullptr;
    // This is the process's shared session connection, so it is only unreferenced in the end and
    // never closed here.
    impl->bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!impl->bus) {
        std::string why = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        return err("cannot reach the session bus for the tray icon: " + why);
    }
    static const GDBusInterfaceVTable vtable = {Impl::on_method, Impl::on_property, nullptr, {}};
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
    impl->object = g_dbus_connection_register_object(impl->bus, kItemPath, node->interfaces[0], &vtable, impl.get(),
                                                     nullptr, &error);
    // The registration keeps its own reference to the interface description, so the parsed tree
    // can go now.
    g_dbus_node_info_unref(node);
    if (!impl->object) {
        std::string why = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        return err("cannot publish the tray icon on the session bus: " + why);
    }
    // The name hosts know the item by, and its menu's path: new for each item of this process.
    static std::atomic<unsigned> next{1};
    // The first item of process 4321 becomes org.kde.StatusNotifierItem-4321-1, with its menu at
    // /MenuBar/1.
    const std::string n = std::to_string(next++);
    impl->bus_name = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" + n;
    impl->menu_path = kMenuPathPrefix + n;
    // Published before the name is requested, so that the menu is already there when a host learns
    // of the item and looks for it.
    if (impl->config.menu) impl->publish_menu();
    // The answers to this request and to the watch below come through the main loop of the calling
    // thread, which has to run for the item to register.
    impl->name_owner = g_bus_own_name_on_connection(impl->bus, impl->bus_name.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                                    Impl::on_name_acquired, Impl::on_name_lost, impl.get(), nullptr);
    impl->watch = g_bus_watch_name_on_connection(impl->bus, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                 Impl::on_watcher_appeared, Impl::on_watcher_vanished, impl.get(),
                                                 nullptr);
    // Moving the unique_ptr leaves Impl at its address, so the pointers handed to GLib above stay
    // valid.
    return std::unique_ptr<StatusNotifier>(new StatusNotifier(std::move(impl)));
}

}  // namespace quillmar::webview
