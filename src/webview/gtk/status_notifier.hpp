#pragma once
// The tray icon as a StatusNotifierItem (what KDE, XFCE, Cinnamon, GNOME with its AppIndicator
// extension and Wayland sessions host), through libayatana-appindicator.
//
//   if (status_notifier_watcher_present()) {
//       auto item = StatusNotifier::create("quillmar-tray-1", "Quillmar", icon, menu,
//                                          [](bool shown) { ... });   // the host came or went
//   }
//
// Hosts show the item's menu on a click (left or right) and send no click of their own. The
// library's own GtkStatusIcon fallback is turned off: the caller decides what to do without a
// host.
#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "support/result.hpp"
#include "webview/tray.hpp"

namespace quillmar::webview {

// True when a session bus is reachable and a StatusNotifierWatcher owns its name there. Never
// starts a bus of its own (no autolaunch).
bool status_notifier_watcher_present();

class StatusNotifier {
public:
    // `menu` is referenced for the item's life. `on_shown` runs on the main thread whenever the
    // item's registration with the watcher is made or lost.
    static Result<std::unique_ptr<StatusNotifier>> create(const std::string& id, const std::string& title,
                                                          const std::optional<Image>& icon, GtkWidget* menu,
                                                          std::function<void(bool shown)> on_shown);
    ~StatusNotifier();
    StatusNotifier(const StatusNotifier&) = delete;
    StatusNotifier& operator=(const StatusNotifier&) = delete;

private:
    StatusNotifier() = default;
    static void on_connection_changed(GObject*, gboolean connected, gpointer self);
    GObject* indicator_ = nullptr;
    std::filesystem::path icon_dir_;  // the image handed to the host, removed with the item
    std::function<void(bool)> on_shown_;
};

}  // namespace quillmar::webview
