#pragma once
// Serves a cpp-httplib server, already bound to its port, on a thread of its own until stop() or
// scope end. The constructor returns once the server listens: a stop() that came earlier would
// be lost, and the thread would wait in accept() for good.
//
//   httplib::Server server;
//   server.Get("/", ...);
//   const int port = server.bind_to_any_port("127.0.0.1");
//   testing::ServerThread serving(server);
#include <httplib.h>

#include <chrono>
#include <thread>

namespace quillmar::testing {

class ServerThread {
public:
    explicit ServerThread(httplib::Server& server) : server_(server), thread_([&server] { server.listen_after_bind(); }) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!server_.is_running() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~ServerThread() { stop(); }
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    void stop() {
        if (!thread_.joinable()) return;
        server_.stop();
        thread_.join();
    }

private:
    httplib::Server& server_;
    std::thread thread_;
};

}  // namespace quillmar::testing
