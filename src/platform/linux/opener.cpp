#include "platform/opener.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

#include "support/os_error.hpp"

extern char** environ;

// xdg-open is spawned directly, never through a shell, so no character of the target can end
// the argument or start another command.
namespace quillmar::platform {

namespace {
std::mutex& opener_mutex() {
    static std::mutex m;
    return m;
}
Opener& active_opener() {
    static Opener o;
    return o;
}

// The command as it was run, for the error text: each part quoted, control characters escaped.
std::string describe_command(const std::string& program, const std::string& target) {
    std::string out;
    for (const std::string* part : {&program, &target}) {
        if (!out.empty()) out += ' ';
        out += '"';
        for (unsigned char c : *part) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c == '\n') {
                out += "\\n";
            } else if (c == '\r') {
                out += "\\r";
            } else if (c == '\t') {
                out += "\\t";
            } else if (c < 0x20 || c == 0x7f) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
        out += '"';
    }
    return out;
}

struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// How long a started handler is watched for a failure before the call returns.
constexpr auto kHandlerStartWait = std::chrono::milliseconds(500);

void reap_in_background(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // The handler runs; without a thread it stays a zombie until we exit, which is harmless.
    }
}

}  // namespace

Status open_with_program(const std::string& program, const std::string& target) {
    // The handler would see the target cut at a NUL: a different target than the one checked.
    if (target.find('\0') != std::string::npos || program.find('\0') != std::string::npos) {
        return err("nul byte found in provided data");
    }
    SpawnSetup setup;
    // No input or output of ours reaches the handler, and no descriptor beyond those: the
    // browser it starts may outlive us and must not hold our sockets or lock files.
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&setup.attr, &none);
    posix_spawnattr_setsigdefault(&setup.attr, &defaults);
    posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string arg0 = program;
    std::string arg1 = target;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attr, argv, environ);
    if (rc != 0) return err(support::os_error_text(rc));

    // xdg-open without a desktop environment runs the handler itself, in the foreground: waiting
    // for it would hold the caller (the window) until the game or browser quits. A handler that
    // fails does so at once, so only a short wait decides; after it, a thread reaps the process.
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + kHandlerStartWait;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) {
            if (errno == EINTR) continue;
            return err(support::last_os_error_text());
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            reap_in_background(pid);
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    std::string how = WIFEXITED(status) ? "exit status: " + std::to_string(WEXITSTATUS(status))
                                        : "signal: " + std::to_string(WTERMSIG(status));
    return err("Launcher " + describe_command(program, target) + " failed with " + how);
}

Status open_with_default_handler(const std::string& target) {
    Opener o;
    {
        std::lock_guard<std::mutex> g(opener_mutex());
        o = active_opener();
    }
    if (o) return o(target);
    return open_with_program("xdg-open", target);
}

ScopedOpener::ScopedOpener(Opener opener) {
    std::lock_guard<std::mutex> g(opener_mutex());
    previous_ = active_opener();
    active_opener() = std::move(opener);
}

ScopedOpener::~ScopedOpener() {
    std::lock_guard<std::mutex> g(opener_mutex());
    active_opener() = std::move(previous_);
}

}  // namespace quillmar::platform
