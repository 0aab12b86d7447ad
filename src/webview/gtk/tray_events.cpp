/*
 * Turns the type and number of a GDK button event into the event the tray reports, and separately
 * decides whether that event opens the menu; both functions depend on their arguments alone.
 */
#include "webview/gtk/tray_events.hpp"

#include <gdk/gdk.h>

namespace quillmar::webview {

namespace {
// Buttons 1 and 3 are left and right; any other number, 2 included, counts as middle.
MouseButton button_of(unsigned b) {
    return b == 1 ? MouseButton::left : b == 3 ? MouseButton::right : MouseButton::middle;
}
}  // namespace

std::optional<TrayIconEvent> tray_event_for_button(int gdk_type, unsigned button) {
    TrayIconEvent e;
    e.button = button_of(button);
    switch (gdk_type) {
        case GDK_BUTTON_PRESS: e.kind = TrayIconEvent::Kind::click; e.state = ButtonState::down; return e;
        case GDK_BUTTON_RELEASE: e.kind = TrayIconEvent::Kind::click; e.state = ButtonState::up; return e;
        case GDK_2BUTTON_PRESS: e.kind = TrayIconEvent::Kind::double_click; return e;
        default: return std::nullopt;  // triple presses and the rest mean nothing here
    }
}

bool tray_menu_pops_up(int gdk_type, unsigned button, bool show_menu_on_left_click) {
    if (gdk_type != GDK_BUTTON_PRESS) return false;
    return button == 3 || (button == 1 && show_menu_on_left_click);
}

}  // namespace quillmar::webview
