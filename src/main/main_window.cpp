#include "main/main_window.hpp"

#include <memory>
#include <string>

namespace quillmar::main_app {

void show_main_window(webview::App& app) {
    auto window = app.get_window(kMainWindowLabel);
    if (!window) return;
    // Each request is sent whatever the previous one gave.
    (void)window->show();
    (void)window->unminimize();
    (void)window->set_focus();
}

void hide_main_window(webview::App& app) {
    auto window = app.get_window(kMainWindowLabel);
    if (!window) return;
    // Hidden with no tray icon to bring it back, the window would be lost for good.
    if (app.tray_shown()) {
        (void)window->hide();
    } else {
        (void)window->minimize();
    }
}

void request_quit(webview::App& app, QuitRequest& quit) {
    if (quit.asked) {
        app.exit(0);
        return;
    }
    quit.asked = true;
    app.emit_to(kMainWindowLabel, kQuitRequestedEvent, Json(nullptr));
    // A page that never answers (hung, crashed, or one without the listener) must not keep the
    // program running; the end of the run still lets the page's last writes reach the disk.
    app.run_after(kQuitBound, [&app] { app.exit(0); });
}

void handle_window_event(webview::Window& window, webview::WindowEvent& event, QuitRequest& quit) {
    if (window.label() != kMainWindowLabel || event.kind != webview::WindowEvent::Kind::close_requested) return;
    event.prevent_close();
    webview::App& app = window.app();
    if (app.tray_shown() && !quit.asked) {
        (void)window.hide();
    } else {
        request_quit(app, quit);
    }
}

webview::WindowEventHandler window_event_handler(std::shared_ptr<QuitRequest> quit) {
    return [quit = std::move(quit)](webview::Window& window, webview::WindowEvent& event) {
        handle_window_event(window, event, *quit);
    };
}

void handle_menu_event(webview::App& app, const webview::MenuEvent& event) {
    std::string_view id = event.id;
    if (id.size() < kOAuthBackPrefix.size() || !id.starts_with(kOAuthBackPrefix)) return;
    std::string_view label = id.substr(kOAuthBackPrefix.size());
    auto window = app.get_window(label);
    if (!window) return;
    (void)window->eval(std::string(kHistoryBackScript));
}

void handle_second_instance(webview::App& app, const webview::SecondInstance& second,
                            const DeepLinkService* deep_links) {
    if (deep_links && deep_links->handle_cli_args) deep_links->handle_cli_args(app, second.argv);
    show_main_window(app);
}

void disable_default_context_menu_body(webview::Window& window) {
    (void)window.set_default_context_menu_enabled(false);
}

}  // namespace quillmar::main_app
