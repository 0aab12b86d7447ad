/*
 * Logs one finished IPC command by outcome, with failure ranked above slowness: a call failing
 * after 900 ms becomes invoke_failed, not invoke_slow.
 */
#include "diagnostics/instrument.hpp"

#include "diagnostics/log_writer.hpp"
#include "diagnostics/redact/redact.hpp"

namespace quillmar::diagnostics {

// `kind` matters only when `error` is non-null; write failures are dropped, so logging cannot
// alter the command's result.
void log_invoke_outcome(std::string_view cmd, std::uint64_t duration_ms, const std::string* error,
                        ErrorKind kind) {
    Json ctx = Json::object();
    ctx["cmd"] = std::string(cmd);
    ctx["durationMs"] = duration_ms;
    // Must precede the plain error branch, or a cancellation would be logged as ERROR and also
    // routed to log file 2.
    if (error && kind == ErrorKind::cancelled) {
        ctx["message"] = redact_json(Json(*error), 0);
        (void)write_log_record("INFO", "shell.ipc", "invoke_cancelled", std::nullopt, std::move(ctx));
    } else if (error) {
        ctx["message"] = redact_json(Json(*error), 0);
        (void)write_log_record("ERROR", "shell.ipc", "invoke_failed", std::string("QM-SHELL-IPC-001"), std::move(ctx));
    } else if (duration_ms >= kSlowCommandMs) {
        (void)write_log_record("WARN", "shell.ipc", "invoke_slow", std::string("QM-SHELL-IPC-001"), std::move(ctx));
    } else {
        (void)write_log_record("DEBUG", "shell.ipc", "invoke_ok", std::nullopt, std::move(ctx));
    }
}

}  // namespace quillmar::diagnostics
