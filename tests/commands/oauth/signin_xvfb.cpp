// Under Xvfb, on the GTK backend: a loopback server redirects a Discord sign-in window to the
// loopback callback with a code; the main window's page receives the whole callback URL as
// "oauth-code" and the sign-in window closes. Exit code 0 on success.
//
// With the argument "popup" the sign-in page opens a popup (window.open) that is redirected
// instead: the popup is a window of ours, its callback is delivered under the root label, and
// both windows close.
//
// With the argument "dialog" the program's own question is open over the main window, never
// answered, while the sign-in window gets its callback: the question holds up the main window
// only, so the sign-in window still closes.
#include <httplib.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "commands/oauth/oauth_window.hpp"
#include "common/fake_app.hpp"
#include "common/server_thread.hpp"
#include "common/test_home.hpp"
#include "main/main_window.hpp"
#include "webview/app.hpp"

using namespace quillmar;

namespace {

constexpr const char* kPage = R"(<!doctype html><html><body><script>
__QUILLMAR__.listen('oauth-code', function (e) { __QUILLMAR__.invoke('report', {payload: e.payload}); });
__QUILLMAR__.invoke('ready', {});
</script></body></html>)";

constexpr const char* kLabel = "oauth-discord-1";

int fail(const std::string& why) {
    std::fprintf(stderr, "signin_xvfb: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool popup = mode == "popup";
    // Everything the engine writes goes to a folder of this run.
    const quillmar::testing::TestHome home("qm-signin-xvfb");

    httplib::Server server;
    std::atomic<int> starts{0};
    server.Get("/start", [&](const httplib::Request&, httplib::Response& res) {
        ++starts;
        res.status = 302;
        res.set_header("Location", "http://127.0.0.1:38492/auth/callback?code=abc123&state=s1");
    });
    server.Get("/opener", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content("<!doctype html><p>signing in</p><script>window.open('/start', 'signin');</script>",
                        "text/html");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) return fail("cannot listen");
    quillmar::testing::ServerThread serving(server);

    webview::AppConfig config = quillmar::testing::bridged_main_config("test.signin.xvfb");
    config.permission_check = [](const webview::CallOrigin& o) {
        return o.window_label == "main" && webview::is_app_origin(o.origin);
    };
    config.app_scheme = [](const webview::SchemeRequest&) {
        return webview::SchemeResponse{200, {{"Content-Type", "text/html"}}, kPage};
    };

    std::string payload;
    std::string open_error;
    bool opened = false;
    bool question_answered = false;
    bool answered_before_close = false;  // the question, when the sign-in window went
    std::vector<std::string> destroyed;  // labels of the windows that went, in order
    webview::AppBuilder builder;
    builder
        .on_window_event([&, rules = main_app::window_event_handler()](webview::Window& w, webview::WindowEvent& e) {
            if (e.kind == webview::WindowEvent::Kind::destroyed) {
                destroyed.push_back(w.label());
                if (w.label() == kLabel) answered_before_close = question_answered;
            }
            rules(w, e);
        })
        .invoke_handler([&](webview::Invoke& call) {
            if (call.command == "ready") {
                call.responder.respond(OrderedJson(nullptr));
                webview::App* app = call.app;
                if (mode == "dialog") {
                    app->run_on_main_thread([&, app] {
                        const webview::ConfirmDialog question{.title = "Confirm launch",
                                                              .heading = "Launch this program?",
                                                              .message = "",
                                                              .details = "Program:\n  \"/usr/bin/true\"",
                                                              .accept = "_Launch",
                                                              .cancel = "_Cancel"};
                        Status asked = app->ask("main", question, [&](bool) { question_answered = true; });
                        if (!asked) open_error = "ask: " + asked.error();
                    });
                }
                const std::string url =
                    "http://127.0.0.1:" + std::to_string(port) + (popup ? "/opener" : "/start");
                // As the command does: off the main thread, window work marshalled to it.
                std::thread([app, url, &open_error, &opened] {
                    Status s = commands::oauth::open_oauth_window(*app, {url, kLabel, "code", std::nullopt},
                                                        commands::oauth::run_on_main_thread_and_wait(*app));
                    app->run_on_main_thread([s, &open_error, &opened] {
                        opened = s.ok();
                        if (!s) open_error = "open_oauth_window: " + s.error();
                    });
                }).detach();
                return true;
            }
            if (call.command == "report") {
                const Json* body = std::get_if<Json>(&call.body);
                if (body && body->contains("payload")) payload = (*body)["payload"].dump();
                call.responder.respond(OrderedJson(nullptr));
                return true;
            }
            return false;
        });

    auto built = builder.build(std::move(config));
    if (!built) return fail("build: " + built.error());
    std::unique_ptr<webview::App> app = std::move(built).value();

    // Done once the payload is in and the sign-in window is gone; give up after 60 s.
    std::atomic<bool> stop{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 1200 && !stop; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            app->run_on_main_thread([&] {
                const auto labels = app->window_labels();
                const bool open = std::any_of(labels.begin(), labels.end(), [&](const std::string& l) {
                    return l == kLabel || l == std::string(kLabel) + "-nw-0";
                });
                if (!payload.empty() && !open) stop = true;
                if (!open_error.empty()) stop = true;
            });
        }
        app->run_on_main_thread([&] { app->exit(0); });
    });
    app->run();
    stop = true;
    watchdog.join();
    serving.stop();

    if (!open_error.empty()) return fail(open_error);
    if (answered_before_close) return fail("the question was gone before the sign-in window closed");
    std::sort(destroyed.begin(), destroyed.end());
    const std::vector<std::string> want_closed =
        popup ? std::vector<std::string>{kLabel, std::string(kLabel) + "-nw-0"} : std::vector<std::string>{kLabel};
    if (destroyed != want_closed) {
        std::string got;
        for (const auto& l : destroyed) got += " " + l;
        return fail("windows closed:" + got);
    }
    if (!opened) return fail("the sign-in window never opened");
    if (starts.load() != 1) return fail("the sign-in page was requested " + std::to_string(starts.load()) + " times");
    const std::string want = std::string(R"({"windowLabel":"oauth-discord-1","code":"http://127.0.0.1:38492/auth/callback?code=abc123&state=s1"})");
    // The page's payload went through JSON.parse and back, so compare parsed values.
    if (payload.empty()) return fail("no oauth-code event reached the main window");
    if (Json::parse(payload) != Json::parse(want)) return fail("payload " + payload);
    std::printf("signin_xvfb: ok %s\n", payload.c_str());
    return 0;
}
