/*
 * Answers the page's notification commands through the functions held in NotificationService. The
 * invoke handler matches the full command name, checks notify's arguments on the calling thread,
 * then passes the service call to a worker, which replies through its own copy of the responder.
 * Bad arguments are answered at once and start no worker. The handler returns true for a command
 * it recognises, even when the reply is an error, and false otherwise.
 */
#include "webview/notifications.hpp"

#include "support/text.hpp"

namespace quillmar::webview {

namespace {

struct Message {
    std::string title;
    std::string body;
};

// A missing member and a null one count alike: an error when required, otherwise empty text. A
// present but empty string passes even when required, so a title of "" is accepted.
Result<std::string> text_member(const Json& options, const char* name, bool required) {
    auto it = options.find(name);
    if (it == options.end() || it->is_null()) {
        if (required) return err(std::string("invalid args `options` for command notify: missing `") + name + "`");
        return std::string();
    }
    if (!it->is_string()) {
        return err(std::string("invalid args `options` for command notify: `") + name + "` must be text");
    }
    std::string v = it->get<std::string>();
    if (!support::is_valid_utf8(v)) {
        return err(std::string("invalid args `options` for command notify: `") + name + "` is not valid UTF-8");
    }
    return v;
}

Result<Message> read_message(const Json* body) {
    // The order matters: a const Json must not be indexed with an absent key, so contains runs
    // before the lookup.
    if (!body || !body->is_object() || !body->contains("options") || !(*body)["options"].is_object()) {
        return err("invalid args `options` for command notify: expected an object with `title` and `body`");
    }
    const Json& options = (*body)["options"];
    Message m;
    m.title = QM_TRY(text_member(options, "title", true));
    m.body = QM_TRY(text_member(options, "body", false));
    return m;
}

// Asking the service may take up to its time-out: off the main thread, like sending.
template <class F>
void on_worker(const Invoke& call, F work) {
    // The responder is copied into the closure because call is only a reference and the work may
    // outlast it.
    run_on_own_thread("qm-notify", call, [responder = call.responder, work = std::move(work)] {
        responder.respond(work());
    });
}

}  // namespace

Plugin notification_plugin(std::shared_ptr<const NotificationService> service) {
    Plugin p;
    p.name = std::string(kNotificationPluginName);
    p.invoke = [service](Invoke& call) {
        // An unset available function counts as no service, giving false or "denied". Capturing
        // the shared pointer by value keeps the service alive until the worker is done.
        auto available = [service] { return service->available && service->available(); };
        if (call.command == "plugin:notification|is_permission_granted") {
            on_worker(call, [available]() -> Result<OrderedJson> { return OrderedJson(available()); });
            return true;
        }
        if (call.command == "plugin:notification|request_permission") {
            on_worker(call,
                      [available]() -> Result<OrderedJson> { return OrderedJson(available() ? "granted" : "denied"); });
            return true;
        }
        if (call.command == "plugin:notification|notify") {
            auto message = read_message(call.json());
            if (!message) {
                call.responder.respond(err(message.error()));
                return true;
            }
            on_worker(call, [service, m = std::move(*message)]() -> Result<OrderedJson> {
                if (!service->send) return err("Notifications are not supported on this platform");
                Status s = service->send(m.title, m.body);
                if (!s) return err(s.error());
                return OrderedJson(nullptr);
            });
            return true;
        }
        return false;
    };
    return p;
}

}  // namespace quillmar::webview
