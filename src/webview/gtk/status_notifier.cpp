#include "webview/gtk/status_notifier.hpp"

#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>

#include <cstdlib>

#include "support/panic.hpp"

namespace {

// An indicator without the library's own GtkStatusIcon fallback: with no watcher it shows
// nothing, and the caller's rules (not the library's left-click menu) apply everywhere.
struct QmIndicator {
    AppIndicator parent;
};
struct QmIndicatorClass {
    AppIndicatorClass parent_class;
};

G_DEFINE_TYPE(QmIndicator, qm_indicator, APP_INDICATOR_TYPE)

GtkStatusIcon* qm_indicator_no_fallback(AppIndicator*) { return nullptr; }
void qm_indicator_no_unfallback(AppIndicator*, GtkStatusIcon*) {}

void qm_indicator_class_init(QmIndicatorClass* klass) {
    APP_INDICATOR_CLASS(klass)->fallback = qm_indicator_no_fallback;
    APP_INDICATOR_CLASS(klass)->unfallback = qm_indicator_no_unfallback;
}

void qm_indicator_init(QmIndicator*) {}

}  // namespace

namespace quillmar::webview {

namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kIconName = "tray-icon";

// Only a bus that is already there: GLib would otherwise autolaunch a daemon for this X display
// that outlives the program.
bool session_bus_known() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && address[0]) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && runtime[0] == '/' && ::access((std::string(runtime) + "/bus").c_str(), F_OK) == 0;
}

}  // namespace

bool status_notifier_watcher_present() {
    if (!session_bus_known()) return false;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false;
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", kWatcherName), G_VARIANT_TYPE("(b)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    gboolean owned = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    g_object_unref(bus);
    return owned != FALSE;
}

Result<std::unique_ptr<StatusNotifier>> StatusNotifier::create(const std::string& id, const std::string& title,
                                                              const std::optional<Image>& icon, GtkWidget* menu,
                                                              std::function<void(bool shown)> on_shown) {
    std::unique_ptr<StatusNotifier> item(new StatusNotifier());
    item->on_shown_ = std::move(on_shown);
    std::string icon_name;
    if (icon) {
        // Hosts read the image from a file (or an icon theme), in another process.
        const char* runtime = g_get_user_runtime_dir();
        std::string dir = std::string(runtime && runtime[0] ? runtime : g_get_tmp_dir()) + "/quillmar-tray-XXXXXX";
        if (!g_mkdtemp_full(dir.data(), 0700)) return err("cannot make a folder for the tray icon's image");
        item->icon_dir_ = dir;
        GBytes* bytes = g_bytes_new(icon->rgba.data(), icon->rgba.size());
        GdkPixbuf* p = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon->width),
                                                 static_cast<int>(icon->height), static_cast<int>(icon->width) * 4);
        g_bytes_unref(bytes);
        const std::string file = dir + "/" + kIconName + ".png";
        const bool saved = gdk_pixbuf_save(p, file.c_str(), "png", nullptr, nullptr);
        g_object_unref(p);
        if (!saved) return err("cannot write the tray icon's image");
        icon_name = kIconName;
    }
    item->indicator_ = G_OBJECT(g_object_new(qm_indicator_get_type(), "id", id.c_str(), "category",
                                             "ApplicationStatus", "icon-name", icon_name.c_str(), "icon-theme-path",
                                             item->icon_dir_.empty() ? nullptr : item->icon_dir_.c_str(), nullptr));
    auto* indicator = APP_INDICATOR(item->indicator_);
    app_indicator_set_title(indicator, title.c_str());
    if (!icon_name.empty()) app_indicator_set_icon_full(indicator, icon_name.c_str(), title.c_str());
    // Hosts show nothing for an item without a menu.
    if (menu) app_indicator_set_menu(indicator, GTK_MENU(menu));
    g_signal_connect(item->indicator_, APP_INDICATOR_SIGNAL_CONNECTION_CHANGED, G_CALLBACK(on_connection_changed),
                     item.get());
    app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
    return item;
}

void StatusNotifier::on_connection_changed(GObject*, gboolean connected, gpointer self) {
    auto* item = static_cast<StatusNotifier*>(self);
    if (!item->on_shown_) return;
    try {
        item->on_shown_(connected != FALSE);
    } catch (...) {
        support::report_escaped_exception(std::current_exception());
    }
}

StatusNotifier::~StatusNotifier() {
    if (indicator_) {
        g_signal_handlers_disconnect_by_data(indicator_, this);
        app_indicator_set_status(APP_INDICATOR(indicator_), APP_INDICATOR_STATUS_PASSIVE);
        g_object_unref(indicator_);
    }
    if (!icon_dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(icon_dir_, ec);
    }
}

}  // namespace quillmar::webview
