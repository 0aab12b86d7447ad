/*
 * Wires the application's handlers, plugins and state into a framework builder, and turns a
 * framework call into one the dispatcher takes. The state handed to the builder is what the
 * command handler later looks up by type for each call.
 */
#include "main/assembly.hpp"

#include "main/dispatch.hpp"
#include "main/main_window.hpp"
#include "offline_store/offline_db.hpp"
#include "process_snapshot/process_snapshot_cache.hpp"

namespace quillmar::main_app {

bool invoke_from_framework(webview::Invoke& call) {
    CommandCall c;
    c.command = call.command;
    // The framework is done with the body once the call is handed over.
    if (Json* body = std::get_if<Json>(&call.body)) c.body = std::move(*body);
    // Without an application the context pointers stay null; a command that needs the store or the
    // cache then fails while its arguments are bound, before its body runs.
    if (call.app) {
        c.context.offline_db = call.app->state<offline_store::OfflineDb>();
        c.context.snapshot_cache = call.app->state<process_snapshot::ProcessSnapshotCache>();
        c.context.app = call.app;
    }
    webview::Responder responder = call.responder;
    c.respond = [responder](CommandResult r) { responder.respond(std::move(r)); };
    return dispatch_invoke(c);
}

webview::AppBuilder assemble_app(AssemblyParts parts) {
    // The handlers below capture this shared pointer, so the service lives as long as they do.
    // When it is null, they pass a null pointer on.
    std::shared_ptr<const DeepLinkService> deep_links = parts.deep_links;
    webview::AppBuilder b;
    b.args(std::move(parts.argv));
    b.single_instance([deep_links](webview::App& app, const webview::SecondInstance& second) {
        handle_second_instance(app, second, deep_links.get());
    });
    // The window's close, the tray's Quit and the system's requests to end share one quit.
    auto quit = std::make_shared<QuitRequest>();
    b.on_window_event(window_event_handler(quit));
    b.on_menu_event(handle_menu_event);
    b.on_end_requested([quit](webview::App& app) { request_quit(app, *quit); });
    if (deep_links) b.plugin(deep_links->plugin);
    for (webview::Plugin& p : parts.plugins) b.plugin(std::move(p));
    b.manage(std::move(parts.offline_db));
    b.manage(std::make_shared<process_snapshot::ProcessSnapshotCache>());
    b.setup([deep_links, flags = parts.flags, quit](webview::App& app) { setup_app(app, flags, deep_links.get(), quit); });
    b.invoke_handler(invoke_from_framework);
    return b;
}

}  // namespace quillmar::main_app
