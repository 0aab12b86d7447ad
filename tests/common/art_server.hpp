#pragma once
// An image server on 127.0.0.1 for the download tests (cpp-httplib). The port is bound and
// listening before the constructor returns, so a client started right after never finds it
// closed. Each path answers by a route of the test's; every request is counted per path with
// its User-Agent. Routes may hold their request until the test releases it; the destructor
// releases everything and stops the server.
//
//   ArtServer server;
//   server.route("/cover.jpg", ArtServer::image("JPEG"));
//   download(server.url("/cover.jpg"));
//   EXPECT_EQ(server.count("/cover.jpg"), 1);
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/server_thread.hpp"

namespace quillmar::testing {

class ArtServer {
public:
    using Route = std::function<void(const httplib::Request&, httplib::Response&)>;

    static Route image(std::string body, int status = 200) {
        return [body = std::move(body), status](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, "image/jpeg");
        };
    }

    ArtServer() {
        // Enough workers for every request a test holds at once, whatever the machine's cores.
        server_.new_task_queue = [] { return new httplib::ThreadPool(12); };
        server_.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("could not bind the test server");
        serving_.emplace(server_);
    }

    ~ArtServer() {
        release_all();
        serving_.reset();
    }
    ArtServer(const ArtServer&) = delete;
    ArtServer& operator=(const ArtServer&) = delete;

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    void route(const std::string& path, Route r) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(r);
    }

    // Requests to `path` wait inside the server until released (or the server stops).
    void hold(const std::string& path) {
        std::lock_guard lock(mutex_);
        held_paths_.push_back(path);
    }
    // Lets `n` held requests go on.
    void release(int n) {
        std::lock_guard lock(mutex_);
        releases_ += n;
        cv_.notify_all();
    }
    void release_all() {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        cv_.notify_all();
    }
    // Waits up to 10 s until `n` requests are held; false when they never came.
    bool wait_held(int n) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return waiting_ >= n; });
    }

    int count(const std::string& path) const {
        std::lock_guard lock(mutex_);
        auto it = counts_.find(path);
        return it == counts_.end() ? 0 : it->second;
    }
    int total() const {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& [path, c] : counts_) n += c;
        return n;
    }
    std::vector<std::string> user_agents() const {
        std::lock_guard lock(mutex_);
        return user_agents_;
    }
    // The most requests that were inside the server at one time.
    int max_concurrent() const { return max_concurrent_.load(); }

private:
    void handle(const httplib::Request& req, httplib::Response& res) {
        const int now = ++concurrent_;
        int seen = max_concurrent_.load();
        while (now > seen && !max_concurrent_.compare_exchange_weak(seen, now)) {}
        Route r;
        {
            std::unique_lock lock(mutex_);
            ++counts_[req.path];
            user_agents_.push_back(req.get_header_value("User-Agent"));
            if (std::find(held_paths_.begin(), held_paths_.end(), req.path) != held_paths_.end()) {
                ++waiting_;
                cv_.notify_all();
                cv_.wait(lock, [&] { return stopping_ || releases_ > 0; });
                if (releases_ > 0) --releases_;
                --waiting_;
            }
            auto it = routes_.find(req.path);
            if (it != routes_.end()) r = it->second;
        }
        if (r) {
            r(req, res);
        } else {
            res.status = 404;
        }
        --concurrent_;
    }

    httplib::Server server_;
    int port_ = 0;
    std::optional<ServerThread> serving_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::map<std::string, Route> routes_;
    std::map<std::string, int> counts_;
    std::vector<std::string> user_agents_;
    std::vector<std::string> held_paths_;
    int releases_ = 0;
    int waiting_ = 0;
    bool stopping_ = false;
    std::atomic<int> concurrent_{0};
    std::atomic<int> max_concurrent_{0};
};

}  // namespace quillmar::testing
