#pragma once
// The tray icon as a StatusNotifierItem of our own (what KDE, XFCE, Cinnamon, GNOME with its
// AppIndicator extension and Wayland sessions host): an org.kde.StatusNotifierItem object on the
// session bus, registered with the org.kde.StatusNotifierWatcher, its menu published as a
// com.canonical.dbusmenu (libdbusmenu-glib).
//
//   if (status_notifier_watcher_present()) {
//       StatusNotifier::Handlers h;
//       h.on_click = [](const TrayIconEvent& e) { ... };       // Activate: a left click
//       h.on_menu_item = [](const std::string& id) { ... };    // an item of the host's menu
//       h.on_shown = [](bool shown) { ... };                   // the watcher came or went
//       auto item = StatusNotifier::create({"quillmar-tray-1", "Quillmar", icon, menu, false},
//                                          gtk_menu, std::move(h));
//   }
//
// A host reports clicks as calls: Activate (the primary click, a left one) arrives as the release
// of a left click, SecondaryActivate (middle) as that of a middle one, ContextMenu as that of a
// right one; ContextMenu also pops up `gtk_menu` (for hosts that do not show the dbusmenu
// themselves), and Activate does when the menu is to open on a left click. The item stays
// registered as long as it lives: when the watcher leaves (a panel that crashed or restarts) it
// waits for the next one and registers again. A process has one item at a time: hosts find it at
// the standard path under its own bus name.
#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/result.hpp"
#include "webview/menu.hpp"
#include "webview/tray.hpp"

namespace quillmar::webview {

// True when a session bus is reachable and a StatusNotifierWatcher owns its name there. Never
// starts a bus of its own (no autolaunch).
bool status_notifier_watcher_present();

// An RGBA image as the item's IconPixmap wants its pixels: ARGB, each a 32-bit number with its
// most significant byte first.
std::vector<std::uint8_t> argb_pixels(const Image& image);

// A menu text as dbusmenu shows it: "_" marks a mnemonic there, so a plain one is doubled.
std::string dbusmenu_label(const std::string& text);

struct StatusNotifierItemConfig {
    std::string id;     // the item's Id, unique within the program
    std::string title;  // Title and the tooltip
    std::optional<Image> icon;
    std::optional<Menu> menu;
    bool menu_on_left_click = false;  // the item is a menu (ItemIsMenu): hosts open it on a left click
};

class StatusNotifier {
public:
    struct Handlers {
        std::function<void(const TrayIconEvent&)> on_click;
        std::function<void(const std::string& item_id)> on_menu_item;
        std::function<void(bool shown)> on_shown;  // registration with a watcher made or lost
    };

    // `gtk_menu` (may be null) is referenced for the item's life. All handlers run on the main
    // thread. Fails when the session bus cannot be reached.
    static Result<std::unique_ptr<StatusNotifier>> create(StatusNotifierItemConfig config, GtkWidget* gtk_menu,
                                                          Handlers handlers);
    ~StatusNotifier();
    StatusNotifier(const StatusNotifier&) = delete;
    StatusNotifier& operator=(const StatusNotifier&) = delete;

    struct Impl;

private:
    explicit StatusNotifier(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace quillmar::webview
