#pragma once
// The main window "main" and the application-wide window, menu and second-instance rules.
// Every operation finds its window by label when it runs; a missing window is a silent no-op,
// and failures of window operations are ignored.
//
//   builder.on_window_event(window_event_handler())    // closing "main" hides it, or quits
//          .on_menu_event(handle_menu_event);          // the Back item of sign-in windows
//   show_main_window(app);                             // show, unminimise, focus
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

// Sent to the page of "main" when closing the window is to end the program: the page closes what
// must not be cut off (a running game's play session) and then ends the program itself.
inline constexpr std::string_view kQuitRequestedEvent = "quit-requested";

// A quit asked of the page and not yet carried out.
struct QuitRequest {
    bool asked = false;
};

// A close request of "main" is refused. While a tray icon is shown the window is hidden, to come
// back from the tray. Without one, closing is the way to quit: the page is asked to, and a second
// close before it has done so ends the program at once (a page that cannot answer must not keep
// it running). Other windows close as usual.
void handle_window_event(webview::Window& window, webview::WindowEvent& event, QuitRequest& quit);
// handle_window_event with a QuitRequest of its own, for the window-event listener.
webview::WindowEventHandler window_event_handler();
// "__oauthback__<label>": steps the page of window <label> back in its history.
void handle_menu_event(webview::App& app, const webview::MenuEvent& event);
// A second start: its whole argv goes to deep-link handling first, then "main" comes forward.
// The working folder is not used.
void handle_second_instance(webview::App& app, const webview::SecondInstance& second,
                            const DeepLinkService* deep_links);

// Turns off the web view's built-in right-click menu of `window`.
void disable_default_context_menu_body(webview::Window& window);

}  // namespace quillmar::main_app
