// CLOCK_MONOTONIC, and the kernel's random id of the boot (/proc/sys/kernel/random/boot_id).
#include "platform/boot_clock.hpp"

#include <time.h>

#include <fstream>
#include <string>

namespace quillmar::platform {

namespace {

constexpr const char* kBootIdFile = "/proc/sys/kernel/random/boot_id";

std::int64_t system_monotonic_ms() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // Nanoseconds are cut down to whole milliseconds: 12 s and 345,678,901 ns give 12345.
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

Result<std::string> system_boot_id() {
    std::ifstream in(kBootIdFile);
    std::string id;
    // getline drops the line's newline; an empty first line counts as a failure, so callers never
    // get an empty id from here.
    if (!std::getline(in, id) || id.empty()) return err(std::string("cannot read ") + kBootIdFile);
    return id;
}

}  // namespace

std::int64_t monotonic_ms() {
    // An installed replacement clock wins; an empty function means the system's own is used.
    std::function<std::int64_t()> f = ScopedBootClock::installed().monotonic_ms;
    return f ? f() : system_monotonic_ms();
}

Result<std::string> boot_id() {
    std::function<Result<std::string>()> f = ScopedBootClock::installed().boot_id;
    return f ? f() : system_boot_id();
}

}  // namespace quillmar::platform
