#pragma once
// The posix_spawn set-up that every process we start shares (games and the URL handler): the
// file actions and attributes, released on every path, and the state a child must not inherit.
//
//   SpawnSetup setup;
//   if (!setup.ok()) return err(support::os_error_text(ENOMEM));
//   if (int rc = setup.detach_from_shell(); rc != 0) return err(support::os_error_text(rc));
//   ::posix_spawn(&pid, path, setup.actions(), setup.attr(), argv, environ);
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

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

    // Only the standard handles pass on: a child that outlives the shell must not keep its
    // sockets or lock files (the single-instance lock among them) open. And the child starts
    // with no blocked signals and SIGPIPE at its default, whatever the shell set. Returns the
    // error number of a refused step, 0 when all were taken.
    int detach_from_shell() {
        if (int rc = ::posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1); rc != 0) return rc;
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

}  // namespace quillmar::platform
