#include "webview/process_control.hpp"

namespace quillmar::webview {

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
        if (call.command != "plugin:process|restart") return false;
        if (!call.app) {
            call.responder.respond(err("no application to restart"));
            return true;
        }
        // Answer first: the reply is queued ahead of the exit.
        Status s = restart_app(*call.app, *control);
        call.responder.respond(s ? Result<OrderedJson>(OrderedJson(nullptr)) : Result<OrderedJson>(err(s.error())));
        return true;
    };
    return p;
}

}  // namespace quillmar::webview
