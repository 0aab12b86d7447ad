#pragma once
// Shared pieces of the framework-service tests: temporary folders, an app on the fake backend
// with one plugin, and waiting for replies that come from worker threads.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "common/temp_dir.hpp"
#include "webview/app.hpp"
#include "webview/fake/fake_backend.hpp"

namespace quillmar::testing {

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path& p, const std::string& text, bool executable = false) {
    std::ofstream(p, std::ios::binary) << text;
    if (executable) ::chmod(p.c_str(), 0755);
}

// Sets an environment variable for the scope, restoring the old value after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
        else ::unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

// An application on the fake backend with the given plugins and one bridged window "main".
struct FakeApp {
    std::shared_ptr<webview::FakeBackend> fake = std::make_shared<webview::FakeBackend>();
    std::unique_ptr<webview::App> app;

    explicit FakeApp(std::vector<webview::Plugin> plugins) {
        webview::AppBuilder b;
        for (auto& p : plugins) b.plugin(std::move(p));
        webview::AppConfig config;
        config.identifier = "com.quillmar.test";
        webview::WindowConfig main;
        main.label = "main";
        main.bridge = true;
        config.windows.push_back(main);
        config.permission_check = [](const webview::CallOrigin&) { return true; };
        auto built = b.build(std::move(config), fake->backend());
        if (!built) throw std::runtime_error(built.error());
        app = std::move(built).value();
        app->run();
    }

    // Calls `command` from "main" and waits (draining the main-thread queue) for the reply.
    webview::FakeBackend::Reply call(const std::string& command, const Json& args,
                                     std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        auto reply = fake->start_call("main", std::string(webview::kAppOrigin), command,
                                      support::dump_json(args), "application/json");
        const auto until = std::chrono::steady_clock::now() + limit;
        while (reply->status == 0 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            fake->drain();
        }
        fake->drain();
        return *reply;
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
