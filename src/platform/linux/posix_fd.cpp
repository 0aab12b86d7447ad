#include "platform/posix_fd.hpp"

#include <unistd.h>

#include <cerrno>

#include "support/os_error.hpp"

namespace quillmar::platform {

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
}

bool UniqueFd::close() { return ::close(release()) == 0; }

Status write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return err(support::last_os_error_text());
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return ok_status();
}

}  // namespace quillmar::platform
