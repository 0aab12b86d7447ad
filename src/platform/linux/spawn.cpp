// Local executables started with posix_spawn (no shell) and reaped with waitpid.
#include "platform/spawn.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/linux/spawn_setup.hpp"
#include "support/contains_nul.hpp"
#include "support/os_error.hpp"

extern char** environ;

namespace quillmar::platform {

Result<ChildProcess> spawn_process(const SpawnRequest& request) {
    // The system reads each text only up to a NUL, which would cut an argument short.
    bool nul = support::contains_nul(request.program.string()) ||
               (request.working_dir && support::contains_nul(request.working_dir->string()));
    for (const std::string& a : request.args) nul = nul || support::contains_nul(a);
    if (nul) return err("nul byte found in provided data");

    // The child changes folder before it executes the program, so a relative program path
    // would be looked up in the new folder: fix it against the shell's folder first. A bare
    // name to be found in PATH stays as it is.
    const bool search = request.search_path && request.program.string().find('/') == std::string::npos;
    std::filesystem::path program = request.program;
    if (!search) {
        std::error_code ec;
        program = std::filesystem::absolute(request.program, ec);
        if (ec) return err(support::os_error_text(ec));
    }

    SpawnSetup setup;
    if (!setup.ok()) return err(support::os_error_text(ENOMEM));
    if (request.working_dir) {
        int rc = ::posix_spawn_file_actions_addchdir_np(setup.actions(), request.working_dir->c_str());
        if (rc != 0) return err(support::os_error_text(rc));
    }
    if (request.null_stdio) {
        ::posix_spawn_file_actions_addopen(setup.actions(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        ::posix_spawn_file_actions_addopen(setup.actions(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    if (int rc = setup.detach_from_shell(); rc != 0) return err(support::os_error_text(rc));

    std::string program_text = program.string();
    std::vector<char*> argv;
    argv.reserve(request.args.size() + 2);
    argv.push_back(program_text.data());
    std::vector<std::string> args = request.args;  // posix_spawn takes non-const pointers
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    int rc = search ? ::posix_spawnp(&pid, program_text.c_str(), setup.actions(), setup.attr(), argv.data(), environ)
                    : ::posix_spawn(&pid, program_text.c_str(), setup.actions(), setup.attr(), argv.data(), environ);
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
