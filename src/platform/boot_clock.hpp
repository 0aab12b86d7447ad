#pragma once
// The machine's monotonic clock, one for every process of a boot, and the identity of that boot:
// together they say how long ago a later run of the program an earlier run took a reading, as
// long as the machine has not started again in between (the clock then starts afresh).
//
//   const std::int64_t saved = platform::monotonic_ms();
//   Result<std::string> boot = platform::boot_id();
//   ... a later process ...
//   if (platform::boot_id() == boot) elapsed = platform::monotonic_ms() - saved;
//   platform::ScopedBootClock fake({.monotonic_ms = [&] { return t; }, .boot_id = [] { return "b1"; }});
#include <cstdint>
#include <functional>
#include <string>

#include "platform/scoped_backend.hpp"
#include "support/result.hpp"

namespace quillmar::platform {

struct BootClock {
    std::function<std::int64_t()> monotonic_ms;  // empty: the system's
    std::function<Result<std::string>()> boot_id;  // empty: the system's
};

// Whole milliseconds on the system-wide monotonic clock (it does not move with the wall clock).
std::int64_t monotonic_ms();
// A text that differs from one boot of the machine to the next; an error when the system does
// not say.
Result<std::string> boot_id();

// Installs a boot clock for the lifetime of the object (tests only).
using ScopedBootClock = ScopedBackend<BootClock>;

}  // namespace quillmar::platform
