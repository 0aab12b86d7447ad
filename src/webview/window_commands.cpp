/*
 * Answers a page's "plugin:window|" calls by running a member function of the calling window.
 * handle finds the window by the call's label, then looks the command up in two tables, kSteps for
 * actions and kQueries for questions, and sends the converted result through the responder.
 */
#include "webview/window_commands.hpp"

#include <string_view>

namespace quillmar::webview {

namespace {

Result<OrderedJson> null_reply(Status s) {
    if (!s) return std::move(s).take_error();
    return OrderedJson(nullptr);
}

Result<OrderedJson> bool_reply(Result<bool> r) {
    if (!r) return std::move(r).take_error();
    return OrderedJson(r.value());
}

// The window's own commands: the steps reply null, the queries a bool.
struct Step {
    std::string_view name;
    Status (Window::*run)();
};
struct Query {
    std::string_view name;
    Result<bool> (Window::*ask)() const;
};
constexpr Step kSteps[] = {
    {"minimize", &Window::minimize}, {"toggle_maximize", &Window::toggle_maximize},
    {"close", &Window::close},       {"show", &Window::show},
    {"hide", &Window::hide},         {"start_dragging", &Window::start_dragging},
};
// A new command needs only a row in the table whose member-function type fits.
constexpr Query kQueries[] = {
    {"is_maximized", &Window::is_maximized},
    {"is_minimized", &Window::is_minimized},
    {"is_visible", &Window::is_visible},
};

// Returns true once the responder has been answered, with a result or an error, and false with it
// untouched for an unknown name. The command must start with the prefix, which is cut off by
// length without a check: "plugin:window|close" leaves "close".
bool handle(Invoke& call) {
    const std::string_view prefix = "plugin:window|";
    const std::string_view name = std::string_view(call.command).substr(prefix.size());
    auto window = call.app->get_window(call.window_label);
    if (!window) {
        call.responder.respond(window_not_found(call.window_label));
        return true;
    }
    Window& w = *window;
    for (const Step& step : kSteps) {
        if (step.name != name) continue;
        call.responder.respond(null_reply((w.*step.run)()));
        return true;
    }
    for (const Query& query : kQueries) {
        if (query.name != name) continue;
        call.responder.respond(bool_reply((w.*query.ask)()));
        return true;
    }
    return false;
}

}  // namespace

Plugin window_commands_plugin() { return Plugin{"window", nullptr, handle}; }

}  // namespace quillmar::webview
