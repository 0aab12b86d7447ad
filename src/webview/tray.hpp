#pragma once
// The notification-area (tray) icon.
//
//   TrayConfig t;
//   t.tooltip = "Quillmar";
//   t.icon = app.default_window_icon();          // 32x32 RGBA, optional
//   t.menu = QM_TRY(make_menu({{"show", "Show"}}));
//   t.show_menu_on_left_click = false;           // the menu then opens on a right click only
//   t.on_menu_event = [](App& app, const MenuEvent& e) { ... };
//   t.on_tray_event = [](TrayIcon& tray, const TrayIconEvent& e) { ... };
//   t.on_shown_changed = [](App& app, bool shown) { ... };  // the host went away, or came back
//   Result<std::string> id = app.create_tray(std::move(t));
//   if (!app.tray_shown()) ...                              // keep windows reachable otherwise
//
// The icon is a StatusNotifierItem when a StatusNotifierWatcher is on the session bus (KDE,
// XFCE, Cinnamon, GNOME with its AppIndicator extension, Wayland sessions): its host shows the
// menu on a right click and reports a left click as the release of a left click (and a middle
// one as a middle one). Otherwise it is an XEmbed icon, which reports presses, releases and
// double clicks as they come. On both the menu opens on a right click, and on a left one only
// when `show_menu_on_left_click` asks for it.
//
// When creating the tray counts as failed (the error is a sentence the caller may print):
//   - the icon image is malformed (its byte count is not width x height x 4, or a side is 0);
//   - there is no display;
//   - nothing hosts tray icons: no StatusNotifierWatcher on the session bus and no client owns
//     the X selection "_NET_SYSTEM_TRAY_S<screen>" at creation time (a bare X server such as
//     Xvfb, or plain GNOME). An icon created there would never be seen; the caller then keeps its
//     window reachable (minimised instead of hidden). A host that appears later does not revive
//     a failed tray.
// Once created, the icon lives until the process ends; while its host is gone (a panel that
// crashed or was removed) it is not shown, `tray_shown()` is false and `on_shown_changed` runs
// with false, and with true when a host takes it up again. Menu-item clicks reach both
// `on_menu_event` and the application-wide menu listener.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "webview/menu.hpp"

namespace quillmar::webview {

class App;

// An RGBA image, 4 bytes per pixel, rows top to bottom, no header.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

enum class MouseButton { left, right, middle };
enum class ButtonState { down, up };

struct TrayIconEvent {
    enum class Kind { click, double_click, enter, move, leave };
    Kind kind = Kind::click;
    MouseButton button = MouseButton::left;  // click and double_click only
    ButtonState state = ButtonState::up;     // click only: press (down) or release (up)
};

// Handed to the tray-event handler: which icon, and the application it belongs to.
class TrayIcon {
public:
    TrayIcon(App& app, std::string id) : app_(&app), id_(std::move(id)) {}
    App& app() const { return *app_; }
    const std::string& id() const { return id_; }

private:
    App* app_;
    std::string id_;
};

struct TrayConfig {
    std::string tooltip;
    std::optional<Image> icon;  // none: the icon has no image of its own
    std::optional<Menu> menu;
    bool show_menu_on_left_click = true;
    std::function<void(App&, const MenuEvent&)> on_menu_event;
    std::function<void(TrayIcon&, const TrayIconEvent&)> on_tray_event;
    std::function<void(App&, bool shown)> on_shown_changed;
};

// Checks the image's shape; the error names what is wrong.
Result<void> check_image(const Image& image);

}  // namespace quillmar::webview
