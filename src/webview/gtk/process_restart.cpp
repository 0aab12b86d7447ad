/*
 * Finds the running executable, and starts a program once this process is gone through a forked
 * child that polls its parent's id and then becomes that program.
 */
#include "webview/gtk/process_restart.hpp"

#include <linux/close_range.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "support/os_error.hpp"

namespace quillmar::webview {

Result<std::filesystem::path> current_program_path() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return err("cannot find the program's path: " + support::os_error_text(ec));
    return p;
}

Status start_program_after_exit(const std::filesystem::path& program, std::chrono::milliseconds max_wait) {
    // Everything the child needs is prepared before the fork: after it, only async-signal-safe
    // calls are allowed in a threaded process.
    std::string path = program.string();
    char* const argv[] = {path.data(), nullptr};
    // Taken before the fork: if the parent ends before the child first looks, getppid already
    // differs and the wait is over.
    const pid_t parent = ::getpid();
    // One look every 20 ms: 60 s gives 60000 / 20 + 1 = 3001. When they run out, the program is
    // started all the same.
    const long steps = static_cast<long>(max_wait.count() / 20) + 1;

    const pid_t pid = ::fork();
    if (pid < 0) return err("cannot start the program again: " + support::last_os_error_text());
    if (pid == 0) {
        ::syscall(SYS_close_range, 3U, ~0U, 0U);
        ::setsid();
        const timespec tick{0, 20'000'000};
        for (long i = 0; i < steps && ::getppid() == parent; ++i) ::nanosleep(&tick, nullptr);
        ::execv(argv[0], argv);
        ::_exit(127);
    }
    return ok_status();
}

}  // namespace quillmar::webview
