/*
 * Creates the tray icon and turns its events into window and quit actions. The menu and callbacks
 * are gathered in one TrayConfig, which is handed to create_tray last. Quit goes through the
 * shared QuitRequest, so choosing it while a quit is already pending ends the program at once.
 */
#include "main/tray.hpp"

namespace quillmar::main_app {

Status build_tray_icon(webview::App& app, std::shared_ptr<QuitRequest> quit) {
    webview::Menu menu = QM_TRY(webview::make_menu({
        {std::string(kTrayShowId), "Show Quillmar"},
        {std::string(kTrayQuitId), "Quit Quillmar"},
    }));
    webview::TrayConfig config;
    config.tooltip = "Quillmar";
    config.menu = std::move(menu);
    config.icon = app.default_window_icon();  // a copy; none leaves the icon without an image
    config.show_menu_on_left_click = false;
    // The callback holds its own share of the request, which therefore lives as long as the
    // callback does.
    config.on_menu_event = [quit = std::move(quit)](webview::App& a, const webview::MenuEvent& e) {
        handle_tray_menu_event(a, e, *quit);
    };
    config.on_tray_event = handle_tray_icon_event;
    config.on_shown_changed = handle_tray_shown_changed;
    QM_TRY(app.create_tray(std::move(config)));
    return ok_status();
}

void handle_tray_menu_event(webview::App& app, const webview::MenuEvent& event, QuitRequest& quit) {
    if (event.id == kTrayShowId) {
        show_main_window(app);
    } else if (event.id == kTrayQuitId) {
        request_quit(app, quit);
    }
}

void handle_tray_icon_event(webview::TrayIcon& tray, const webview::TrayIconEvent& event) {
    using Kind = webview::TrayIconEvent::Kind;
    if (event.button != webview::MouseButton::left) return;
    // A click counts on release; the press before it does nothing.
    const bool left_release = event.kind == Kind::click && event.state == webview::ButtonState::up;
    if (left_release || event.kind == Kind::double_click) show_main_window(tray.app());
}

void handle_tray_shown_changed(webview::App& app, bool shown) {
    if (shown) return;
    auto window = app.get_window(kMainWindowLabel);
    if (!window) return;
    auto visible = window->is_visible();
    // A visibility that cannot be read is treated like a visible window and left alone. Just a
    // window known to be hidden goes on, since without the icon the user could not bring it back.
    if (!visible || *visible) return;
    // Mapped minimised, so it appears in the task bar without jumping in front of the user.
    (void)window->minimize();
    (void)window->show();
}

}  // namespace quillmar::main_app
