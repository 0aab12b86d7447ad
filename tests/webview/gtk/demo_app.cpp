// A small application on the GTK backend for the Xvfb tests: one main window with the bridge,
// a page that answers "ping", the single-instance guard, and automation when asked.
// Prints "ready" once set up and one line per second start ("second-instance a|b|c @cwd").
// Ends by itself after 60 s; "--pidfile=<path>" writes its pid there first.
#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "webview/app.hpp"

using namespace quillmar;
using namespace quillmar::webview;

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    for (const auto& a : args) {
        if (a.starts_with("--pidfile=")) std::ofstream(a.substr(10)) << ::getpid() << "\n";
    }
    AppConfig config;
    config.identifier = "com.quillmar.webview-demo";
    WindowConfig main;
    main.label = "main";
    main.title = "Demo";
    main.bridge = true;
    config.windows.push_back(main);
    config.permission_check = [](const CallOrigin& o) { return o.window_label == "main" && is_app_origin(o.origin); };
    config.app_scheme = [](const SchemeRequest&) {
        return SchemeResponse{200, {{"Content-Type", "text/html"}},
                              "<!doctype html><title>demo</title><p id=p>demo page</p>"};
    };
    AppBuilder b;
    b.args(args)
        .single_instance([](App& app, const SecondInstance& s) {
            std::string line;
            for (std::size_t i = 0; i < s.argv.size(); ++i) line += (i ? "|" : "") + s.argv[i];
            std::printf("second-instance %s @%s\n", line.c_str(), s.cwd.c_str());
            std::fflush(stdout);
            if (auto w = app.get_window("main")) {
                (void)w->show();
                (void)w->set_focus();
            }
        })
        .setup([](App& app) {
            std::printf("ready%s\n", app.automation() ? " automation" : "");
            std::fflush(stdout);
            g_timeout_add_seconds(
                60,
                [](gpointer a) {
                    static_cast<App*>(a)->exit(3);
                    return G_SOURCE_REMOVE;
                },
                &app);
        })
        .invoke_handler([](Invoke& call) {
            if (call.command != "ping") return false;
            call.responder.respond(OrderedJson("pong"));
            return true;
        });
    auto app = b.build(std::move(config));
    if (!app) {
        std::fprintf(stderr, "demo: %s\n", app.error().c_str());
        return 1;
    }
    if ((*app)->handed_over()) {
        std::printf("handed-over\n");
        return 0;
    }
    return (*app)->run();
}
