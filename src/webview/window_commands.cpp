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

bool handle(Invoke& call) {
    const std::string_view prefix = "plugin:window|";
    const std::string_view name = std::string_view(call.command).substr(prefix.size());
    auto window = call.app->get_window(call.window_label);
    if (!window) {
        call.responder.respond(window_not_found(call.window_label));
        return true;
    }
    Window& w = *window;
    if (name == "minimize") {
        call.responder.respond(null_reply(w.minimize()));
    } else if (name == "toggle_maximize") {
        call.responder.respond(null_reply(w.toggle_maximize()));
    } else if (name == "close") {
        call.responder.respond(null_reply(w.close()));
    } else if (name == "show") {
        call.responder.respond(null_reply(w.show()));
    } else if (name == "hide") {
        call.responder.respond(null_reply(w.hide()));
    } else if (name == "start_dragging") {
        call.responder.respond(null_reply(w.start_dragging()));
    } else if (name == "is_maximized") {
        call.responder.respond(bool_reply(w.is_maximized()));
    } else if (name == "is_minimized") {
        call.responder.respond(bool_reply(w.is_minimized()));
    } else if (name == "is_visible") {
        call.responder.respond(bool_reply(w.is_visible()));
    } else {
        return false;
    }
    return true;
}

}  // namespace

Plugin window_commands_plugin() { return Plugin{"window", nullptr, handle}; }

}  // namespace quillmar::webview
