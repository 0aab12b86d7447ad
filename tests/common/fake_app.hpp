#pragma once
// The configuration of an app with one bridged window "main"; an app of it on the fake backend
// with the plugins under test, and waiting for replies that come from worker threads.
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "webview/app.hpp"
#include "webview/fake/fake_backend.hpp"

namespace quillmar::testing {

inline webview::AppConfig bridged_main_config(std::string identifier) {
    webview::AppConfig config;
    config.identifier = std::move(identifier);
    webview::WindowConfig main;
    main.label = "main";
    main.bridge = true;
    config.windows.push_back(main);
    return config;
}

// Drains the fake's main-thread queue until `reply` is in, at most `limit`; the reply as it is then.
inline webview::FakeBackend::Reply wait_for_reply(webview::FakeBackend& fake,
                                                  const std::shared_ptr<webview::FakeBackend::Reply>& reply,
                                                  std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (reply->status == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        fake.drain();
    }
    fake.drain();
    return *reply;
}

// The call of `command` with `args` from window `label` at `origin`, waited for as above.
inline webview::FakeBackend::Reply call_and_wait(webview::FakeBackend& fake, const std::string& label,
                                                 const std::string& origin, const std::string& command,
                                                 const Json& args,
                                                 std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return wait_for_reply(fake, fake.start_call(label, origin, command, support::dump_json(args), "application/json"),
                          limit);
}

// An application on the fake backend with the given plugins and one bridged window "main".
struct FakeApp {
    std::shared_ptr<webview::FakeBackend> fake = std::make_shared<webview::FakeBackend>();
    std::unique_ptr<webview::App> app;

    explicit FakeApp(std::vector<webview::Plugin> plugins) {
        webview::AppBuilder b;
        for (auto& p : plugins) b.plugin(std::move(p));
        webview::AppConfig config = bridged_main_config("com.quillmar.test");
        config.permission_check = [](const webview::CallOrigin&) { return true; };
        auto built = b.build(std::move(config), fake->backend());
        if (!built) throw std::runtime_error(built.error());
        app = std::move(built).value();
        app->run();
    }

    // Calls `command` from "main" and waits (draining the main-thread queue) for the reply.
    webview::FakeBackend::Reply call(const std::string& command, const Json& args,
                                     std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return call_and_wait(*fake, "main", std::string(webview::kAppOrigin), command, args, limit);
    }

    // The payloads of `event` emitted to "main", in order.
    std::vector<Json> events(const std::string& event) const {
        std::vector<Json> out;
        auto it = fake->windows.find("main");
        if (it == fake->windows.end()) return out;
        for (const auto& m : it->second.messages) {
            Json j = Json::parse(m);
            if (j["event"] == event) out.push_back(j["payload"]);
        }
        return out;
    }
};

}  // namespace quillmar::testing
