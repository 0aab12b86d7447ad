#pragma once
// One running instance per user: a lock file held with flock for the life of the first
// process, and a Unix socket beside it on which later starts hand over their command line.
//
//   auto g = SingleInstanceGuard::acquire(runtime_dir, "com.example.app", self, on_second);
//   if (!g) ...                                   // no guard: start anyway
//   if (g->role() == InstanceRole::handed_over)   // the first process has our argv: end
//
// With `may_hand_over` false a process only claims the first place: when another holds it, the
// acquire fails ("another instance is running") and nothing is sent.
//
// Only a peer of the same user is heard (SO_PEERCRED): the socket's folder and mode already
// keep others out, and the check keeps them out when they do not. A socket left behind by a
// killed first process is stale: whoever holds the lock owns the socket path and replaces it.
// `on_second` runs on the guard's own listener thread.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/posix_fd.hpp"
#include "support/result.hpp"
#include "webview/app.hpp"
#include "webview/backend.hpp"

namespace quillmar::webview {

class SingleInstanceGuard {
public:
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // `dir` must be the user's own, private folder ($XDG_RUNTIME_DIR).
    static Result<std::unique_ptr<SingleInstanceGuard>> acquire(const std::filesystem::path& dir,
                                                                const std::string& identifier,
                                                                const SecondInstance& self,
                                                                std::function<void(SecondInstance)> on_second,
                                                                bool may_hand_over = true);
    InstanceRole role() const { return role_; }
    const std::filesystem::path& socket_path() const { return socket_path_; }

private:
    SingleInstanceGuard() = default;
    void listen_loop();

    // Members close in reverse order: the lock first in the list is released last.
    platform::UniqueFd lock_fd_;
    InstanceRole role_ = InstanceRole::primary;
    platform::UniqueFd listen_fd_;
    platform::UniqueFd wake_read_;
    platform::UniqueFd wake_write_;
    std::filesystem::path socket_path_;
    std::function<void(SecondInstance)> on_second_;
    std::thread listener_;
};

// The folder for the guard: $XDG_RUNTIME_DIR, else a private "quillmar-<uid>" folder in the
// temporary folder (created 0700; refused when it belongs to someone else or others may enter).
Result<std::filesystem::path> runtime_dir();

// Wire form of a hand-over: the argument count, each argument and then the folder, each as a
// 4-byte little-endian length and its bytes (any bytes: arguments need not be UTF-8).
std::string encode_second_instance(const SecondInstance& s);
Result<SecondInstance> decode_second_instance(std::string_view bytes);

}  // namespace quillmar::webview
