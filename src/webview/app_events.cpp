/*
 * Tells pages whether a tray icon is shown, over a channel that each page registers through an
 * invoke call. The plugin's two closures share one map from window label to channel id. Invoke
 * calls set or erase a window's entry, and a tray change walks the map and emits to each listed
 * window.
 */
#include "webview/app_events.hpp"

#include <map>
#include <memory>

#include "webview/updater_channel.hpp"

namespace quillmar::webview {

namespace {

// The channel id each window listens to "tray-shown" on, by window label.
using Listeners = std::map<std::string, std::string>;

void send_tray_shown(App& app, const std::string& label, const std::string& channel, bool shown) {
    app.emit_to(label, std::string(kChannelEventPrefix) + channel, Json{{"shown", shown}});
}

Status check_event(const Json& args) {
    const Json event = args.value("event", Json());
    if (event == Json(kTrayShownEvent)) return {};
    return err("unknown app event " + (event.is_string() ? event.get<std::string>() : event.dump()));
}

Result<OrderedJson> register_listener(const Json& args, Invoke& call, Listeners& listeners) {
    QM_TRY(check_event(args));
    std::string channel = QM_TRY(parse_channel_id(args.value("handler", Json())));
    listeners[call.window_label] = channel;
    // Sent within the registering call, so the page needs no tray change to learn the current
    // state.
    send_tray_shown(*call.app, call.window_label, channel, call.app->tray_shown());
    return OrderedJson(nullptr);
}

Result<OrderedJson> remove_listener(const Json& args, Invoke& call, Listeners& listeners) {
    QM_TRY(check_event(args));
    const Json id = args.value("channelId", Json());
    if (!id.is_number_unsigned()) return err("invalid channelId: expected a number");
    auto it = listeners.find(call.window_label);
    // Erases only the current channel: if 8 has replaced 7, a late removal of 7 leaves 8 listening
    // and still answers null.
    if (it != listeners.end() && it->second == std::to_string(id.get<std::uint64_t>())) listeners.erase(it);
    return OrderedJson(nullptr);
}

}  // namespace

Plugin app_events_plugin() {
    auto listeners = std::make_shared<Listeners>();
    Plugin p;
    p.name = "app";
    p.init = [listeners](App& app) -> Status {
        App* a = &app;
        app.on_tray_shown_changed([a, listeners](bool shown) {
            for (const auto& [label, channel] : *listeners) send_tray_shown(*a, label, channel, shown);
        });
        return {};
    };
    p.invoke = [listeners](Invoke& call) -> bool {
        const bool add = call.command == "plugin:app|register_listener";
        if (!add && call.command != "plugin:app|remove_listener") return false;
        const Json* body = call.json();
        // A missing or non-object body becomes {}, because value() throws on other JSON types;
        // check_event then refuses it with "unknown app event null".
        const Json args = body && body->is_object() ? *body : Json::object();
        call.responder.respond(add ? register_listener(args, call, *listeners) : remove_listener(args, call, *listeners));
        return true;
    };
    return p;
}

}  // namespace quillmar::webview
