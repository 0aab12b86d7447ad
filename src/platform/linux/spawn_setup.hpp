#pragma once
// The one way every process we start is started (games, the URL handler, a launch's keeper, and
// the game its keeper starts): posix_spawn with the file actions and attributes released on every
// path, and none of the state a child must not inherit. Header-only and free of the library, so
// the keeper program starts its game by the same rules as the shell.
//
//   pid_t pid = 0;
//   int rc = start_program(&pid, argv, {.working_dir = "/games/x"});   // 0, or the error number
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace quillmar::platform {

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

    // Only the standard handles (and descriptors up to `last_kept`) pass on: a child that
    // outlives the shell must not keep its sockets or lock files (the single-instance lock among
    // them) open. And the child starts with no blocked signals and SIGPIPE at its default,
    // whatever the shell set. Returns the error number of a refused step, 0 when all were taken.
    int detach_from_shell(int last_kept = STDERR_FILENO) {
        if (int rc = ::posix_spawn_file_actions_addclosefrom_np(&actions_, last_kept + 1); rc != 0) return rc;
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        ::posix_spawnattr_setsigmask(&attr_, &none);
        ::posix_spawnattr_setsigdefault(&attr_, &defaults);
        ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        return 0;
    }

private:
    posix_spawn_file_actions_t actions_{};
    posix_spawnattr_t attr_{};
    bool actions_ok_ = false;
    bool attr_ok_ = false;
};

// The descriptor a child is given beside its standard handles (`ProgramStart::pass_on`).
inline constexpr int kPassedOnFd = STDERR_FILENO + 1;

struct ProgramStart {
    const char* working_dir = nullptr;  // null: this process's folder
    bool search_path = false;           // a name without "/" is looked up in PATH
    bool null_stdio = false;            // standard input and output on /dev/null
    int pass_on = -1;                   // a descriptor the child gets as kPassedOnFd
};

// Starts argv[0] with `argv` and this process's environment. Returns 0 with `*pid` set, or the
// error number of the step that failed (the program's own exec failure included).
inline int start_program(pid_t* pid, char* const argv[], const ProgramStart& how) {
    SpawnSetup setup;
    if (!setup.ok()) return ENOMEM;
    if (how.working_dir) {
        if (int rc = ::posix_spawn_file_actions_addchdir_np(setup.actions(), how.working_dir); rc != 0) return rc;
    }
    if (how.null_stdio) {
        ::posix_spawn_file_actions_addopen(setup.actions(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        ::posix_spawn_file_actions_addopen(setup.actions(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    int last_kept = STDERR_FILENO;
    if (how.pass_on >= 0) {
        // Onto itself too: glibc then clears the descriptor's close-on-exec mark.
        if (int rc = ::posix_spawn_file_actions_adddup2(setup.actions(), how.pass_on, kPassedOnFd); rc != 0) return rc;
        last_kept = kPassedOnFd;
    }
    if (int rc = setup.detach_from_shell(last_kept); rc != 0) return rc;
    return how.search_path ? ::posix_spawnp(pid, argv[0], setup.actions(), setup.attr(), argv, environ)
                           : ::posix_spawn(pid, argv[0], setup.actions(), setup.attr(), argv, environ);
}

}  // namespace quillmar::platform
