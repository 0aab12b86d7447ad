#include "platform/random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <mutex>

#include "support/os_error.hpp"
#include "support/panic.hpp"

namespace quillmar::platform {

namespace {
std::mutex& source_mutex() {
    static std::mutex m;
    return m;
}
RandomSource& active_source() {
    static RandomSource s;
    return s;
}

void os_random(std::uint8_t* out, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        ssize_t r = getrandom(out + done, n - done, 0);
        if (r < 0) {
            if (errno == EINTR) continue;
            support::panic("OS random source failed: " + support::last_os_error_text());
        }
        done += static_cast<std::size_t>(r);
    }
}
}  // namespace

void random_bytes(std::uint8_t* out, std::size_t n) {
    RandomSource s;
    {
        std::lock_guard<std::mutex> g(source_mutex());
        s = active_source();
    }
    if (s) s(out, n);
    else os_random(out, n);
}

ScopedRandomSource::ScopedRandomSource(RandomSource source) {
    std::lock_guard<std::mutex> g(source_mutex());
    previous_ = active_source();
    active_source() = std::move(source);
}

ScopedRandomSource::~ScopedRandomSource() {
    std::lock_guard<std::mutex> g(source_mutex());
    active_source() = std::move(previous_);
}

}  // namespace quillmar::platform
