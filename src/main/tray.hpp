#pragma once
// The tray icon: tooltip "Quillmar", the window icon as its image, a menu with Show and Quit
// that opens on a right click only; a left click brings the main window back.
//
//   Status s = build_tray_icon(app, quit);   // the framework's error text on failure
#include <memory>
#include <string_view>

#include "main/main_window.hpp"
#include "support/result.hpp"
#include "webview/app.hpp"

namespace quillmar::main_app {

inline constexpr std::string_view kTrayShowId = "qm_tray_show";
inline constexpr std::string_view kTrayQuitId = "qm_tray_quit";

// `quit` is the one the window's close and the system's requests share.
Status build_tray_icon(webview::App& app, std::shared_ptr<QuitRequest> quit);

// "qm_tray_show" shows the main window; "qm_tray_quit" quits as every other way does
// (request_quit), whatever the window's state.
void handle_tray_menu_event(webview::App& app, const webview::MenuEvent& event, QuitRequest& quit);
// The release of a left click, or a left double click, shows the main window (a
// StatusNotifierItem host's left click, its Activate, arrives as such a release).
void handle_tray_icon_event(webview::TrayIcon& tray, const webview::TrayIconEvent& event);
// The icon's host went away: a hidden main window comes back minimised, to the task bar.
void handle_tray_shown_changed(webview::App& app, bool shown);

}  // namespace quillmar::main_app
