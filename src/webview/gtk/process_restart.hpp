#pragma once
// Starting the program again once this process has ended, on POSIX systems.
//
//   ProcessControl c{.program = *current_program_path(), .start_after_exit = start_program_after_exit};
#include <chrono>
#include <filesystem>

#include "support/result.hpp"

namespace quillmar::webview {

// The running program's file (/proc/self/exe), read now: once an update has replaced the file,
// the link names the old, deleted one.
Result<std::filesystem::path> current_program_path();

// Forks a waiter that closes every inherited descriptor (so it holds none of this process's
// locks or sockets), waits until this process has ended (at most `max_wait`), then executes
// `program` with no arguments. Fails when the fork fails.
Status start_program_after_exit(const std::filesystem::path& program,
                                std::chrono::milliseconds max_wait = std::chrono::seconds(60));

}  // namespace quillmar::webview
