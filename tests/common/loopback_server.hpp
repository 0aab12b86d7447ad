#pragma once
// A scripted HTTP server on 127.0.0.1 for client tests. It listens before the constructor
// returns, records every request byte for byte, and answers each connection by playing a
// script of writes and pauses, then closing. The destructor stops it, pauses included.
//
//   LoopbackServer server({LoopbackServer::reply(200, R"({"url":"https://x"})")});
//   client_call(server.base_url());
//   EXPECT_EQ(server.requests().at(0), "GET /path HTTP/1.1\r\n...");
//
// Written on plain sockets because the raw request (header order, exact body) is what the
// tests check, and a server library hands over parsed, re-ordered headers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quillmar::testing {

class LoopbackServer {
public:
    struct Step {
        std::string bytes;                    // written as they stand
        std::chrono::milliseconds pause{0};  // then wait this long (cut short by the destructor)
    };
    using Script = std::vector<Step>;

    // A complete reply with Content-Length and "Connection: close".
    static Script reply(int status, std::string body, std::string extra_headers = "") {
        return {{head(status, body.size(), extra_headers) + body, {}}};
    }
    static std::string head(int status, std::size_t content_length, const std::string& extra_headers = "") {
        return "HTTP/1.1 " + std::to_string(status) + " Scripted\r\nContent-Length: " +
               std::to_string(content_length) + "\r\nConnection: close\r\n" + extra_headers + "\r\n";
    }

    // Connection i gets scripts[i], or the last script when there are fewer.
    explicit LoopbackServer(std::vector<Script> scripts) : scripts_(std::move(scripts)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listener_ < 0) throw std::runtime_error("socket failed");
        int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 8) != 0) {
            ::close(listener_);
            throw std::runtime_error("bind/listen failed");
        }
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }

    ~LoopbackServer() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string host_header() const { return "127.0.0.1:" + std::to_string(port_); }

    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    int connections() const { return connections_.load(); }

private:
    bool wait_readable(int fd) const {
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            int n = ::poll(&p, 1, 20);
            if (n > 0) return true;
            if (n < 0) return false;
        }
        return false;
    }

    void pause_for(std::chrono::milliseconds d) const {
        const auto until = std::chrono::steady_clock::now() + d;
        while (!stop_ && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Reads the head and, by its Content-Length, the body.
    std::string read_request(int fd) const {
        std::string raw;
        char buf[4096];
        std::size_t need = std::string::npos;
        while (raw.size() < need) {
            if (!wait_readable(fd)) break;
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            raw.append(buf, static_cast<std::size_t>(n));
            if (need == std::string::npos) {
                const std::size_t end = raw.find("\r\n\r\n");
                if (end == std::string::npos) continue;
                std::size_t body = 0;
                const std::size_t cl = raw.find("\r\nContent-Length: ");
                if (cl != std::string::npos && cl < end) body = std::strtoull(raw.c_str() + cl + 18, nullptr, 10);
                need = end + 4 + body;
            }
        }
        return raw;
    }

    void serve() {
        while (wait_readable(listener_)) {
            int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            const int index = connections_++;
            std::string raw = read_request(fd);
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(std::move(raw));
            }
            const Script& script = scripts_.empty() ? Script{} : scripts_[std::min<std::size_t>(index, scripts_.size() - 1)];
            for (const Step& step : script) {
                std::size_t sent = 0;
                while (sent < step.bytes.size()) {
                    ssize_t n = ::send(fd, step.bytes.data() + sent, step.bytes.size() - sent, MSG_NOSIGNAL);
                    if (n <= 0) break;
                    sent += static_cast<std::size_t>(n);
                }
                pause_for(step.pause);
            }
            ::close(fd);
        }
    }

    std::vector<Script> scripts_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace quillmar::testing
