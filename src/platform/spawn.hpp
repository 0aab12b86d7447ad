#pragma once
// Starting a local executable as a new process, and waiting for it to end.
//
//   auto child = platform::spawn_process({.program = "/games/x/game", .args = {"-w", "1280"},
//                                         .working_dir = "/games/x"});
//   if (!child) return err("Could not launch: " + child.error());
//   std::thread([c = *child] { platform::wait_for_process_exit(c); }).detach();
//
// Each argument reaches the new process as exactly one argument, unchanged: no shell runs.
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
};

// A started process that nothing has waited for yet; pass it to wait_for_process_exit once.
struct ChildProcess {
    Pid pid = 0;
};

// The environment and the standard handles are inherited. The error is the system's text.
Result<ChildProcess> spawn_process(const SpawnRequest& request);

// Blocks until the process ends, then releases what the system keeps for it; its exit status
// and any error of the wait are discarded.
void wait_for_process_exit(ChildProcess child);

}  // namespace quillmar::platform
