#pragma once
// The web UI's share of the diagnostics: its own log records, the list of log files, the logs
// folder in the file manager and the run's correlation id. The bodies of the commands; the
// command table says which of them are recorded, timed and logged.
//
//   QM_TRY(diag_log({.level = "INFO", .module = "ui.app", .event = "page_view"}));
//   DiagLogsStatus st = QM_TRY(diag_logs_status());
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
