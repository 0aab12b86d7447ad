// Local executables started with posix_spawn (no shell) and reaped with waitpid.
#include "platform/spawn.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/linux/program_argv.hpp"
#include "platform/linux/spawn_setup.hpp"
#include "support/contains_nul.hpp"
#include "support/os_error.hpp"

namespace quillmar::platform {

Result<ProgramArgv> program_argv(const SpawnRequest& request) {
    // The system reads each text only up to a NUL, which would cut an argument short.
    bool nul = support::contains_nul(request.program.string()) ||
               (request.working_dir && support::contains_nul(request.working_dir->string()));
    for (const std::string& a : request.args) nul = nul || support::contains_nul(a);
    if (nul) return err("nul byte found in provided data");

    // The child changes folder before it executes the program, so a relative program path
    // would be looked up in the new folder: fix it against the shell's folder first. A bare
    // name to be found in PATH stays as it is.
    ProgramArgv out;
    out.search_path = request.search_path && request.program.string().find('/') == std::string::npos;
    std::filesystem::path program = request.program;
    if (!out.search_path) {
        std::error_code ec;
        program = std::filesystem::absolute(request.program, ec);
        if (ec) return err(support::os_error_text(ec));
    }
    out.texts.reserve(request.args.size() + 1);
    out.texts.push_back(program.string());
    out.texts.insert(out.texts.end(), request.args.begin(), request.args.end());
    if (request.working_dir) out.working_dir = request.working_dir->string();
    return out;
}

Result<ChildProcess> spawn_process(const SpawnRequest& request) {
    ProgramArgv argv = QM_TRY(program_argv(request));
    pid_t pid = 0;
    const int rc = start_program(&pid, argv.pointers().data(),
                                 {.working_dir = argv.working_dir ? argv.working_dir->c_str() : nullptr,
                                  .search_path = argv.search_path,
                                  .null_stdio = request.null_stdio});
    if (rc != 0) return err(support::os_error_text(rc));
    return ChildProcess{static_cast<Pid>(pid)};
}

void wait_for_process_exit(ChildProcess child) {
    int status = 0;
    while (::waitpid(static_cast<pid_t>(child.pid), &status, 0) < 0 && errno == EINTR) {
    }
}

Result<std::optional<ExitStatus>> wait_for_process_exit_within(ChildProcess child, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(static_cast<pid_t>(child.pid), &status, WNOHANG);
        if (done == static_cast<pid_t>(child.pid)) {
            if (WIFEXITED(status)) return std::optional<ExitStatus>(ExitStatus{.exited = true, .code = WEXITSTATUS(status)});
            return std::optional<ExitStatus>(ExitStatus{.exited = false, .code = WTERMSIG(status)});
        }
        if (done < 0) {
            if (errno == EINTR) continue;
            return err(support::last_os_error_text());
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::optional<ExitStatus>();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void kill_process(ChildProcess child) {
    ::kill(static_cast<pid_t>(child.pid), SIGKILL);
    wait_for_process_exit(child);
}

}  // namespace quillmar::platform
