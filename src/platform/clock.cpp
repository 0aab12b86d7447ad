#include "platform/clock.hpp"

#include <mutex>

namespace quillmar::platform {

namespace {
std::mutex& clock_mutex() {
    static std::mutex m;
    return m;
}
Clock& active_clock() {
    static Clock c;
    return c;
}
}  // namespace

SystemTime system_now() {
    std::function<SystemTime()> f;
    {
        std::lock_guard<std::mutex> g(clock_mutex());
        f = active_clock().system_now;
    }
    return f ? f() : std::chrono::system_clock::now();
}

SteadyTime steady_now() {
    std::function<SteadyTime()> f;
    {
        std::lock_guard<std::mutex> g(clock_mutex());
        f = active_clock().steady_now;
    }
    return f ? f() : std::chrono::steady_clock::now();
}

std::uint64_t elapsed_whole_ms(SteadyTime start, SteadyTime end) {
    if (end <= start) return 0;
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count();
    return static_cast<std::uint64_t>(ns / 1'000'000'000) * 1000 +
           static_cast<std::uint64_t>(ns % 1'000'000'000) / 1'000'000;
}

ScopedClock::ScopedClock(Clock clock) {
    std::lock_guard<std::mutex> g(clock_mutex());
    previous_ = active_clock();
    active_clock() = std::move(clock);
}

ScopedClock::~ScopedClock() {
    std::lock_guard<std::mutex> g(clock_mutex());
    active_clock() = std::move(previous_);
}

}  // namespace quillmar::platform
