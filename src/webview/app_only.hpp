#pragma once
// What a window with the bridge does with a navigation of its page: it only ever shows the
// app's own pages. A link or new window elsewhere that the user asked for (a click or key press
// just before) goes to the system (the browser; a mailto: link to the mail program); what a
// script starts on its own goes nowhere; a foreign server's redirect into the app is refused
// (the page it gave would have no origin of ours, so no bridge). A backend asks for every
// navigation action and every new-window request, and, since an action does not say which
// frame it is for, lets the foreign pages the window's pages may frame go on until their
// response, where it stops the top frame's.
//
//   switch (app_only_verdict({.url = uri, .new_window = false, .redirect = false, .user_gesture = true},
//                            frame_allowed)) {
//       case AppOnlyVerdict::open_elsewhere: ignore(); open_elsewhere(uri); break;
//       ...
//   }
#include <functional>
#include <string>
#include <string_view>

namespace quillmar::webview {

struct NavigationAsk {
    std::string url;            // as the engine gives it (canonical)
    bool new_window = false;    // a request for a new window: always a top frame
    bool redirect = false;      // a server's answer to an earlier request
    bool user_gesture = false;  // the engine says a click or key press led to it
};

enum class AppOnlyVerdict {
    go_on,           // an app page, or what only a frame of ours shows (about:blank, data:, blob:)
    check_response,  // a foreign page the pages may frame: stopped at its response if the top frame's
    stop,            // cancelled, handed to nobody
    open_elsewhere,  // cancelled and handed to the system
};

// `frame_allowed`: the foreign pages the window's pages may show in a frame (unset: none).
AppOnlyVerdict app_only_verdict(const NavigationAsk& ask,
                                const std::function<bool(const std::string& url)>& frame_allowed);

}  // namespace quillmar::webview
