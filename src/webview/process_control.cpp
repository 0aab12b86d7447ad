/*
 * Lets the page end the program or have it started again. Both commands finish by queueing
 * App::exit on the main thread instead of calling it inside the handler. A restart first arranges
 * the new start, and an exit first checks its code; a failure in either is answered as an error
 * and queues no exit.
 */
#include "webview/process_control.hpp"

#include <cstdint>
#include <limits>

namespace quillmar::webview {

namespace {

// The exit code, a JSON integer in the range of a 32-bit int.
Result<int> read_exit_code(const Invoke& call) {
    const Json* body = call.json();
    const Json* code = body && body->is_object() && body->contains("code") ? &(*body)["code"] : nullptr;
    constexpr std::int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    // The JSON library also reports unsigned values as integers, so they are tested first and
    // compared as 64-bit unsigned; a huge value cannot turn negative. 2147483647 passes,
    // 2147483648 falls through to the error, -1 takes the signed branch, and 1.0 is a float and is
    // refused.
    if (code && code->is_number_unsigned()) {
        if (code->get<std::uint64_t>() <= static_cast<std::uint64_t>(hi)) return static_cast<int>(code->get<std::uint64_t>());
    } else if (code && code->is_number_integer()) {
        const std::int64_t v = code->get<std::int64_t>();
        if (v >= lo && v <= hi) return static_cast<int>(v);
    }
    return err("invalid args `code` for command exit: expected a 32-bit integer");
}

Result<OrderedJson> null_or_error(const Status& s) {
    return s ? Result<OrderedJson>(OrderedJson(nullptr)) : Result<OrderedJson>(err(s.error()));
}

}  // namespace

// Every step that can fail comes before the exit is queued, so an error return leaves the program
// running.
Status restart_app(App& app, const ProcessControl& control) {
    if (!control.start_after_exit) return err("restarting is not supported on this platform");
    if (control.program.empty()) return err("the program's path is unknown");
    QM_TRY(control.start_after_exit(control.program));
    // Through the queue, so a reply sent just before still reaches the page.
    app.run_on_main_thread([&app] { app.exit(0); });
    return ok_status();
}

Plugin process_plugin(std::shared_ptr<const ProcessControl> control) {
    Plugin p;
    p.name = std::string(kProcessPluginName);
    p.invoke = [control](Invoke& call) {
        const bool restart = call.command == "plugin:process|restart";
        if (!restart && call.command != "plugin:process|exit") return false;
        if (!call.app) {
            call.responder.respond(err("no application to end"));
            return true;
        }
        // Answer first: the reply is queued ahead of the exit.
        if (restart) {
            call.responder.respond(null_or_error(restart_app(*call.app, *control)));
            return true;
        }
        Result<int> code = read_exit_code(call);
        if (!code) {
            call.responder.respond(err(code.error()));
            return true;
        }
        call.responder.respond(OrderedJson(nullptr));
        // The application pointer and the code are copied, since the closure runs later and must
        // not refer to call or to this scope's locals.
        call.app->run_on_main_thread([app = call.app, c = *code] { app->exit(c); });
        return true;
    };
    return p;
}

}  // namespace quillmar::webview
