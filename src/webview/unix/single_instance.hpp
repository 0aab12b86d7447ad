#pragma once
// One running instance per user: a lock file held with flock for the life of the first
// process, and a Unix socket beside it on which later starts hand over their command line.
//
//   auto dir = QM_TRY(runtime_dir(data_root));    // $XDG_RUNTIME_DIR, else the private data root
//   auto g = SingleInstanceGuard::acquire(dir, "com.example.app", self, on_second);
//   if (!g) ...                                   // do not start: another may run (the error says)
//   if (g->role() == InstanceRole::handed_over)   // the first process has our argv: end
//
// With `may_hand_over` false a process only claims the first place: when another holds it, the
// acquire fails ("another instance is running") and nothing is sent.
//
// The folder must belong to this user with no access for others, or the acquire fails: whoever
// else can enter it could take the lock first. Only a peer of the same user is heard
// (SO_PEERCRED). A socket left behind by a killed first process is stale: whoever holds the lock
// owns the socket path and replaces it. The first process hears later starts on a listener
// thread of its own, several at once, each with a short deadline for its whole command line, so
// a peer that sends slowly or not at all holds up nobody; `on_second` runs on that thread. A
// later start gives up, with an error saying so, when the holder of the lock does not listen
// or does not acknowledge in time.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/linux/posix_fd.hpp"
#include "support/result.hpp"
#include "webview/app.hpp"
#include "webview/backend.hpp"

namespace quillmar::webview {

class SingleInstanceGuard {
public:
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // `dir`: the user's own, private folder (runtime_dir).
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

// The folder for the guard: $XDG_RUNTIME_DIR, else `fallback` (the program's private data root,
// never the shared temporary folder); an error when there is neither.
Result<std::filesystem::path> runtime_dir(const std::optional<std::filesystem::path>& fallback);

// Wire form of a hand-over: the argument count, each argument and then the folder, each as a
// 4-byte little-endian length and its bytes (any bytes: arguments need not be UTF-8).
std::string encode_second_instance(const SecondInstance& s);
Result<SecondInstance> decode_second_instance(std::string_view bytes);

}  // namespace quillmar::webview
