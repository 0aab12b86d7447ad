#pragma once
// Child processes for tests: ChildProcess, started with a pipe on its standard output, read line
// by line with a time limit and always ended by its pid; run_child, which runs a program to its
// end (killed by its pid when it runs past a time limit) with an environment of its own and
// collects its exit code and output; in_child_within, which runs a call that may wait forever in a
// forked copy of the test.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/files.hpp"

extern char** environ;

namespace quillmar::testing {

// The exit status of child `pid` (as from waitpid) once it has ended, waiting at most `limit`;
// none when it is still running then.
inline std::optional<int> wait_for_child(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int st = 0;
        if (::waitpid(pid, &st, WNOHANG) == pid) return st;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        ::usleep(10000);
    }
}

class ChildProcess {
public:
    explicit ChildProcess(std::vector<std::string> argv, const char* cwd = nullptr) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        if (cwd) posix_spawn_file_actions_addchdir_np(&fa, cwd);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        if (posix_spawn(&pid_, args[0], &fa, nullptr, args.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~ChildProcess() {
        kill(SIGKILL);
        wait();
        if (out_ >= 0) ::close(out_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // The next line of output, or none after `timeout_ms` or at end of output.
    std::optional<std::string> read_line(int timeout_ms = 10000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            if (auto nl = buf_.find('\n'); nl != std::string::npos) {
                std::string line = buf_.substr(0, nl);
                buf_.erase(0, nl + 1);
                return line;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[4096];
            ssize_t n = ::read(out_, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            buf_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    void kill(int sig) {
        if (pid_ > 0 && !exited_) ::kill(pid_, sig);
    }

    // The exit status (as from waitpid), waiting at most `timeout_ms`; none on time-out.
    std::optional<int> wait(int timeout_ms = 10000) {
        if (pid_ <= 0) return std::nullopt;
        if (exited_) return status_;
        std::optional<int> st = wait_for_child(pid_, std::chrono::milliseconds(timeout_ms));
        if (st) {
            exited_ = true;
            status_ = *st;
        }
        return st;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buf_;
    bool exited_ = false;
    int status_ = 0;
};

struct ChildResult {
    int exit_code = -1;      // -1: not started, ended by a signal, or killed at the limit
    bool timed_out = false;  // still running at the limit, so killed
    std::string out;
    std::string err;
};

// `env` entries are "NAME=value"; the child gets nothing else. A child still running after
// `limit` is killed by its pid (and reaped), so a hung one fails its test instead of hanging it.
inline ChildResult run_child(const std::string& program, const std::vector<std::string>& args,
                             const std::vector<std::string>& env, const std::filesystem::path& scratch,
                             std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto out_path = scratch / "child.out";
    const auto err_path = scratch / "child.err";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> argv_s{program};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_s = env;
    for (auto& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    ChildResult r;
    const int spawned = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (spawned != 0) return r;
    std::optional<int> status = wait_for_child(pid, limit);
    if (!status) {
        r.timed_out = true;
        ::kill(pid, SIGKILL);
        int st = 0;
        ::waitpid(pid, &st, 0);
    } else if (WIFEXITED(*status)) {
        r.exit_code = WEXITSTATUS(*status);
    }
    r.out = read_file(out_path);
    r.err = read_file(err_path);
    return r;
}

// Runs `call` in a forked copy of the test and gives the (short) text it returned, or none when
// it was still running after `limit`: it is then killed by its pid. For calls that, broken, wait
// forever (an open of a FIFO that no one else opens), so the test fails instead of hanging.
inline std::optional<std::string> in_child_within(std::chrono::milliseconds limit,
                                                  const std::function<std::string()>& call) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string said = call();
        std::size_t done = 0;
        while (done < said.size()) {
            const ssize_t n = ::write(fds[1], said.data() + done, said.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return std::nullopt;
    }
    std::optional<int> status = wait_for_child(pid, limit);
    if (!status) {
        ::kill(pid, SIGKILL);
        int st = 0;
        ::waitpid(pid, &st, 0);
        ::close(fds[0]);
        return std::nullopt;
    }
    std::string said;
    char chunk[4096];
    for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;) said.append(chunk, static_cast<std::size_t>(n));
    ::close(fds[0]);
    return said;
}

}  // namespace quillmar::testing
