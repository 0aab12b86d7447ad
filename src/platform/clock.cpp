/*
 * Answers from the installed clock, or from the standard library's where the installed function is
 * empty.
 */
#include "platform/clock.hpp"

namespace quillmar::platform {

SystemTime system_now() {
    std::function<SystemTime()> f = ScopedClock::installed().system_now;
    return f ? f() : std::chrono::system_clock::now();
}

SteadyTime steady_now() {
    std::function<SteadyTime()> f = ScopedClock::installed().steady_now;
    return f ? f() : std::chrono::steady_clock::now();
}

std::uint64_t elapsed_whole_ms(SteadyTime start, SteadyTime end) {
    // A negative span would wrap to a huge count in the unsigned casts below, so reversed instants
    // give 0.
    if (end <= start) return 0;
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count();
    return static_cast<std::uint64_t>(ns / 1'000'000'000) * 1000 +
           static_cast<std::uint64_t>(ns % 1'000'000'000) / 1'000'000;
}

}  // namespace quillmar::platform
