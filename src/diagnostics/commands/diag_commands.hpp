#pragma once
// The web UI's share of the diagnostics: its own log records, the list of log files, the logs
// folder in the file manager and the run's correlation id.
//
//   auto rec = QM_TRY(parse_diag_log_input(json));   // reader rules of the IPC argument
//   QM_TRY(diag_log(std::move(rec)));                  // not instrumented
//   DiagLogsStatus st = QM_TRY(diag_logs_status());    // instrumented
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/json.hpp"
#include "support/result.hpp"

namespace quillmar::diagnostics {

struct DiagLogInput {
    std::string level;
    std::string module;
    std::string event;
    std::optional<std::string> error_code;
    std::optional<Json> context;  // JSON null is none
    std::optional<std::string> stack;
};

// An object with "level", "module", "event" (required, text), "errorCode", "stack" (text or
// null) and "context" (any); or the array form of 3 to 6 values in that member order. The error
// is the reason, naming the member.
Result<DiagLogInput> parse_diag_log_input(const Json& value);

struct LogFileEntry {
    std::string name;
    std::uint64_t size_bytes = 0;
};

struct DiagLogsStatus {
    std::string log_dir;
    std::optional<std::string> correlation_id;
    std::vector<LogFileEntry> files;  // by name, bytewise
};

// {"logDir", "correlationId", "files": [{"name", "sizeBytes"}]} in that order.
OrderedJson to_json(const DiagLogsStatus& status);

// Writes the record as given; the writer's error is the result.
Status diag_log(DiagLogInput record);
Result<DiagLogsStatus> diag_logs_status();
Status diag_open_logs_folder();
// "Diagnostics not initialized" when there is no id.
Result<std::string> diag_get_correlation_id();

}  // namespace quillmar::diagnostics
