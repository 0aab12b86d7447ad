#pragma once
// The main window "main" and the application-wide window, menu and second-instance rules.
// Every operation finds its window by label when it runs; a missing window is a silent no-op,
// and failures of window operations are ignored.
//
//   auto quit = std::make_shared<QuitRequest>();       // shared by every way to quit
//   builder.on_window_event(window_event_handler(quit))  // closing "main" hides it, or quits
//          .on_menu_event(handle_menu_event)             // the Back item of sign-in windows
//          .on_end_requested([quit](webview::App& app) { request_quit(app, *quit); });
//   show_main_window(app);                             // show, unminimise, focus
#include <chrono>
#include <memory>
#include <string_view>

#include "main/deep_links.hpp"
#include "webview/app.hpp"

namespace quillmar::main_app {

inline constexpr std::string_view kMainWindowLabel = "main";
// A sign-in window's Back item is this prefix followed by the window's label.
inline constexpr std::string_view kOAuthBackPrefix = "__oauthback__";
inline constexpr std::string_view kHistoryBackScript = "try{history.back();}catch(e){}";

void show_main_window(webview::App& app);
// Hides "main" while a tray icon is shown to bring it back; minimises it otherwise, so the task
// bar keeps it reachable.
void hide_main_window(webview::App& app);

// Sent to the page of "main" when the program is to end: the page closes what must not be cut off
// (a running game's play session) and then ends the program itself.
inline constexpr std::string_view kQuitRequestedEvent = "quit-requested";
// The page's quit steps take 5 s at most; after this long the program ends without it.
inline constexpr std::chrono::milliseconds kQuitBound{7000};

// A quit asked of the page and not yet carried out.
struct QuitRequest {
    bool asked = false;
};

// The one quit of every way the user or the system ends the program: closing the window where no
// tray icon is shown, the tray's Quit, a logout or shutdown, the terminal. The page is asked to end
// the program; a second request, or the page not having done so within kQuitBound, ends it at
// once with code 0, whatever the window's state and whatever became of the page.
void request_quit(webview::App& app, QuitRequest& quit);

// A close request of "main" is refused. While a tray icon is shown the window is hidden, to come
// back from the tray. Without one, closing is the way to quit (request_quit); so is a close while
// a quit is under way, tray or not. Other windows close as usual.
void handle_window_event(webview::Window& window, webview::WindowEvent& event, QuitRequest& quit);
// handle_window_event for the window-event listener, with the quit it shares with the other ways.
webview::WindowEventHandler window_event_handler(std::shared_ptr<QuitRequest> quit = std::make_shared<QuitRequest>());
// "__oauthback__<label>": steps the page of window <label> back in its history.
void handle_menu_event(webview::App& app, const webview::MenuEvent& event);
// A second start: its whole argv goes to deep-link handling first, then "main" comes forward.
// The working folder is not used.
void handle_second_instance(webview::App& app, const webview::SecondInstance& second,
                            const DeepLinkService* deep_links);

// Turns off the web view's built-in right-click menu of `window`.
void disable_default_context_menu_body(webview::Window& window);

}  // namespace quillmar::main_app
