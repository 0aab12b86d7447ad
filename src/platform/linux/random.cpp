/*
 * Fills the caller's buffer from the installed random source when there is one, otherwise from the
 * kernel's getrandom, where a failure panics.
 */
#include "platform/random.hpp"

#include <sys/random.h>

#include <cerrno>

#include "support/os_error.hpp"
#include "support/panic.hpp"

namespace quillmar::platform {

namespace {
void os_random(std::uint8_t* out, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        ssize_t r = getrandom(out + done, n - done, 0);
        if (r < 0) {
            if (errno == EINTR) continue;
            support::panic("OS random source failed: " + support::last_os_error_text());
        }
        // One call may give fewer bytes than asked for, so the next fills only the rest.
        done += static_cast<std::size_t>(r);
    }
}
}  // namespace

void random_bytes(std::uint8_t* out, std::size_t n) {
    if (RandomSource s = ScopedRandomSource::installed()) s(out, n);
    else os_random(out, n);
}

}  // namespace quillmar::platform
