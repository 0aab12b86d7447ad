// Local executables started with posix_spawn (no shell) and reaped with waitpid.
#include "platform/spawn.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "support/os_error.hpp"

extern char** environ;

namespace quillmar::platform {

namespace {

class SpawnSetup {
public:
    SpawnSetup() {
        actions_ok_ = ::posix_spawn_file_actions_init(&actions_) == 0;
        attr_ok_ = ::posix_spawnattr_init(&attr_) == 0;
    }
    ~SpawnSetup() {
        if (actions_ok_) ::posix_spawn_file_actions_destroy(&actions_);
        if (attr_ok_) ::posix_spawnattr_destroy(&attr_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    bool ok() const { return actions_ok_ && attr_ok_; }
    posix_spawn_file_actions_t* actions() { return &actions_; }
    posix_spawnattr_t* attr() { return &attr_; }

private:
    posix_spawn_file_actions_t actions_{};
    posix_spawnattr_t attr_{};
    bool actions_ok_ = false;
    bool attr_ok_ = false;
};

}  // namespace

Result<ChildProcess> spawn_process(const SpawnRequest& request) {
    // The system reads each text only up to a NUL, which would cut an argument short.
    auto has_nul = [](const std::string& s) { return s.find('\0') != std::string::npos; };
    bool nul = has_nul(request.program.string()) || (request.working_dir && has_nul(request.working_dir->string()));
    for (const std::string& a : request.args) nul = nul || has_nul(a);
    if (nul) return err("nul byte found in provided data");

    // The child changes folder before it executes the program, so a relative program path
    // would be looked up in the new folder: fix it against the shell's folder first.
    std::error_code ec;
    std::filesystem::path program = std::filesystem::absolute(request.program, ec);
    if (ec) return err(support::os_error_text(ec));

    SpawnSetup setup;
    if (!setup.ok()) return err(support::os_error_text(ENOMEM));
    if (request.working_dir) {
        int rc = ::posix_spawn_file_actions_addchdir_np(setup.actions(), request.working_dir->c_str());
        if (rc != 0) return err(support::os_error_text(rc));
    }
    // Only the standard handles pass on: a game that outlives the shell must not keep its
    // sockets or lock files (the single-instance lock among them) open.
    {
        int rc = ::posix_spawn_file_actions_addclosefrom_np(setup.actions(), STDERR_FILENO + 1);
        if (rc != 0) return err(support::os_error_text(rc));
    }
    // A game starts with no blocked signals and SIGPIPE at its default, whatever the shell set.
    sigset_t empty;
    sigemptyset(&empty);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigmask(setup.attr(), &empty);
    ::posix_spawnattr_setsigdefault(setup.attr(), &defaults);
    ::posix_spawnattr_setflags(setup.attr(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string program_text = program.string();
    std::vector<char*> argv;
    argv.reserve(request.args.size() + 2);
    argv.push_back(program_text.data());
    std::vector<std::string> args = request.args;  // posix_spawn takes non-const pointers
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, program_text.c_str(), setup.actions(), setup.attr(), argv.data(), environ);
    if (rc != 0) return err(support::os_error_text(rc));
    return ChildProcess{static_cast<Pid>(pid)};
}

void wait_for_process_exit(ChildProcess child) {
    int status = 0;
    while (::waitpid(static_cast<pid_t>(child.pid), &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace quillmar::platform
