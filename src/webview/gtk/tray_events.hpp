#pragma once
// How a mouse button on the tray icon becomes a TrayIconEvent, and when it opens the menu.
//
//   auto e = tray_event_for_button(GDK_BUTTON_RELEASE, 1);   // left click, release
//   if (tray_menu_pops_up(GDK_BUTTON_PRESS, 3, false)) ...    // right press: the menu
#include <optional>

#include "webview/tray.hpp"

namespace quillmar::webview {

// `gdk_type` is a GdkEventType (press, double press, release); other types give none.
std::optional<TrayIconEvent> tray_event_for_button(int gdk_type, unsigned button);
// The menu opens on the press of the right button, and of the left one only when asked.
bool tray_menu_pops_up(int gdk_type, unsigned button, bool show_menu_on_left_click);

}  // namespace quillmar::webview
