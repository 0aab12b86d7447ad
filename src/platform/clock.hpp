#pragma once
// Wall clock and monotonic clock, replaceable in tests.
//
//   auto t0 = platform::steady_now();
//   platform::ScopedClock fake({.system_now = [] { return fixed; }, .steady_now = [&] { return t; }});
#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/scoped_backend.hpp"

namespace quillmar::platform {

using SystemTime = std::chrono::system_clock::time_point;
using SteadyTime = std::chrono::steady_clock::time_point;

struct Clock {
    std::function<SystemTime()> system_now;  // empty: the real wall clock
    std::function<SteadyTime()> steady_now;  // empty: the real monotonic clock
};

SystemTime system_now();
SteadyTime steady_now();

// Whole milliseconds between two monotonic instants, truncated (499.9 ms is 499).
std::uint64_t elapsed_whole_ms(SteadyTime start, SteadyTime end);

// Installs a clock for the lifetime of the object (tests only; not for concurrent swaps).
using ScopedClock = ScopedBackend<Clock>;

}  // namespace quillmar::platform
