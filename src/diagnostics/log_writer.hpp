#pragma once
// The one writer of log records: JSON lines routed to six files in "logs", rotated at 10 MiB
// into gzip archives (written in the background: log_archive.hpp), every text redacted (the
// context, level, module, event and error code; the stack line by line). The state is set once
// per run by init_diagnostics.
//
//   diagnostics::init_diagnostics("1.2.3", "production", "windows-x86_64", correlation_id);
//   diagnostics::write_log_record("INFO", "shell.startup", "app_boot", std::nullopt, ctx);
//   diagnostics::record_last_invoke("auth_get_token");
//
// Lock order: the state lock, then the inner lock of the last invoked command. The state lock is
// held while a record is built and appended, and while a full file is moved aside; a context is
// redacted before it is taken, and the archive compressed after. A panic that unwinds out of the
// writer while it holds the lock poisons it; every later write then fails with "poisoned lock:
// another task failed inside".
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.hpp"
#include "support/result.hpp"

namespace quillmar::diagnostics {

inline constexpr std::uint64_t kRotateBytes = 10'485'760;
inline constexpr long long kRetentionSeconds = 1'209'600;
inline constexpr const char* kNotInitializedText = "Diagnostics not initialized";

// The six log files; a record's files are written in this order.
inline constexpr const char* kLogFileNames[6] = {"startup.log", "app.log",     "error.log",
                                                 "crash.log",   "network.log", "performance.log"};

// Initialises the state once per run and deletes every regular file directly in the logs folder
// last modified more than 14 days ago, then finishes rotations that were cut short. A second
// call prunes again and keeps the first state.
Status init_diagnostics(std::string app_version, std::string environment, std::string platform,
                        std::string correlation_id);
// root/"logs", created with its parents on every call.
Result<std::filesystem::path> resolve_logs_dir();

Status write_log_record(std::string_view level, std::string_view module, std::string_view event,
                        std::optional<std::string> error_code = std::nullopt,
                        std::optional<Json> context = std::nullopt,
                        std::optional<std::string> stack = std::nullopt);

// The files one record goes to, as indexes into kLogFileNames, ascending.
std::vector<int> route_log_record(std::string_view level, std::string_view module,
                                  std::string_view event);

void record_last_invoke(std::string_view command);

// None when the state is empty or its lock poisoned.
std::optional<std::string> current_correlation_id();
std::optional<std::string> current_app_version();
std::optional<std::string> current_environment();
// The last invoked command; none when unset, empty state or a poisoned lock.
std::optional<std::string> current_last_invoke();
// True while the calling thread holds the diagnostics state lock (the panic hook must not wait).
bool diagnostics_lock_held_by_current_thread();

// For tests only: back to the state before init_diagnostics (no state, an unpoisoned lock), so
// each test of a program can start afresh. Safe while other threads log: they see the old state
// or none. Not from inside a writer (a panic hook) on the thread that holds the lock.
void reset_diagnostics_for_tests();

}  // namespace quillmar::diagnostics
