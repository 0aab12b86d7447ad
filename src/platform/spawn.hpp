#pragma once
// Starting a local executable as a new process, and waiting for it to end.
//
//   auto child = platform::spawn_process({.program = "/games/x/game", .args = {"-w", "1280"},
//                                         .working_dir = "/games/x"});
//   if (!child) return err("Could not launch: " + child.error());
//   (void)platform::start_thread("qm-game-wait", platform::kThreadStackBytes,
//                                [c = *child] { platform::wait_for_process_exit(c); });
//
// A helper program whose output nobody reads, waited for a bounded time:
//
//   auto child = platform::spawn_process({.program = "xdg-mime", .args = {...},
//                                         .working_dir = std::nullopt, .search_path = true,
//                                         .null_stdio = true});
//   auto status = platform::wait_for_process_exit_within(*child, std::chrono::seconds(10));
//   if (status && !*status) platform::kill_process(*child);        // still running
//
// Each argument reaches the new process as exactly one argument, unchanged: no shell runs.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/process_table.hpp"
#include "support/result.hpp"

namespace quillmar::platform {

// Only Windows insists that a started file be an ".exe"; elsewhere any executable file runs.
#ifdef _WIN32
inline constexpr bool kOnlyExeFilesStart = true;
#else
inline constexpr bool kOnlyExeFilesStart = false;
#endif

struct SpawnRequest {
    std::filesystem::path program;  // relative paths count from the shell's current folder
    std::vector<std::string> args;  // after the program name, each passed as one argument
    std::optional<std::filesystem::path> working_dir;  // none: the shell's current folder
    // A program name without "/" is looked up in PATH, as a shell would find it.
    bool search_path = false;
    // Standard input and output on /dev/null: for helpers whose output nobody reads and that
    // must not wait on our terminal. Standard error stays ours.
    bool null_stdio = false;
};

// A started process that nothing has waited for yet; pass it to wait_for_process_exit once.
struct ChildProcess {
    Pid pid = 0;
};

// The environment and the standard handles are inherited (unless `null_stdio`); no other
// descriptor of ours is. The error is the system's text.
Result<ChildProcess> spawn_process(const SpawnRequest& request);

// Blocks until the process ends, then releases what the system keeps for it; its exit status
// and any error of the wait are discarded.
void wait_for_process_exit(ChildProcess child);

// How a process ended, as the system reports it.
struct ExitStatus {
    bool exited = false;  // false: ended by a signal
    int code = 0;         // the exit status, or the signal's number
    bool success() const { return exited && code == 0; }
};

// Waits at most `limit` for the process to end. None: it still runs, and the caller still owns
// it (wait again, kill it, or hand it to wait_for_process_exit). The error is the system's text.
Result<std::optional<ExitStatus>> wait_for_process_exit_within(ChildProcess child, std::chrono::milliseconds limit);

// Ends the process at once and waits for it.
void kill_process(ChildProcess child);

}  // namespace quillmar::platform
