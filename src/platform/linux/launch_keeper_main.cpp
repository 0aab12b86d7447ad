// The keeper of one launch group: its own session, and a child subreaper, so that everything the
// program it starts leaves behind (a child in a new session, the survivor of a double fork, the
// game of a launcher that exits) is re-parented to it rather than to the system's first process.
// It reaps every child until it has none left, and then ends: it lives exactly as long as what
// the launch started, and the shell, which waits for it, learns when the last of that has ended.
// A program of its own, not the shell, so that two launches stay apart, the group outlives a
// restart of the shell, and the shell never reaps children that its libraries wait for.
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/launch_keeper_report.hpp"
#include "platform/linux/spawn_setup.hpp"

namespace {

using quillmar::platform::KeeperReport;
using quillmar::platform::kPassedOnFd;

void report(KeeperReport r) {
    const char* bytes = reinterpret_cast<const char*>(&r);
    std::size_t done = 0;
    while (done < sizeof r) {
        const ssize_t n = ::write(kPassedOnFd, bytes + done, sizeof r - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(kPassedOnFd);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    // The program it starts must not hold the shell's end of the report open.
    ::fcntl(kPassedOnFd, F_SETFD, FD_CLOEXEC);
    if (::setsid() < 0 || ::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        report({KeeperReport::no_group, errno});
        return 1;
    }
    const char* working_dir = argv[1][0] != '\0' ? argv[1] : nullptr;
    pid_t pid = 0;
    if (int rc = quillmar::platform::start_program(&pid, argv + 2, {.working_dir = working_dir}); rc != 0) {
        report({KeeperReport::not_started, rc});
        return 1;
    }
    report({KeeperReport::started, static_cast<std::int32_t>(pid)});
    // Until no child is left (ECHILD): an orphan joins before its parent is reaped here.
    for (;;) {
        if (::waitpid(-1, nullptr, 0) < 0 && errno != EINTR) return 0;
    }
}
