#pragma once
// The wrapper of the instrumented IPC commands: breadcrumb, monotonic timing and exactly one
// "shell.ipc" record (invoke_ok, invoke_slow at >= 500 ms, invoke_failed with the redacted error,
// or INFO invoke_cancelled with it when the user called the step off). The body's result is returned unchanged. The dispatcher applies it to the entries the
// command table marks as logged, under the entry's name:
//
//   return instrument_command<OrderedJson>(entry.name, body);
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "diagnostics/log_writer.hpp"
#include "platform/clock.hpp"
#include "support/result.hpp"

namespace quillmar::diagnostics {

inline constexpr std::uint64_t kSlowCommandMs = 500;

// Writes the outcome record of one call; `error` is the unredacted error text, or null.
void log_invoke_outcome(std::string_view cmd, std::uint64_t duration_ms, const std::string* error,
                        ErrorKind kind = ErrorKind::failed);

template <class T, class Body>
Result<T> instrument_command(std::string_view cmd, Body&& body) {
    record_last_invoke(cmd);
    const platform::SteadyTime start = platform::steady_now();
    Result<T> result = body();
    const std::uint64_t ms = platform::elapsed_whole_ms(start, platform::steady_now());
    if (result.ok()) log_invoke_outcome(cmd, ms, nullptr);
    else log_invoke_outcome(cmd, ms, &result.error(), result.error_kind());
    return result;
}

}  // namespace quillmar::diagnostics
