#include "platform/posix_fd.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "support/os_error.hpp"

namespace quillmar::platform {

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& o) noexcept {
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = o.release();
    }
    return *this;
}

bool UniqueFd::close() { return ::close(release()) == 0; }

Result<std::string> read_all(int fd) {
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return err(support::last_os_error_text());
        }
        if (n == 0) return out;
        out.append(buf, static_cast<std::size_t>(n));
    }
}

namespace {

// `put` is one write(2) or send(2) of the rest.
template <class Put>
Status put_all(std::string_view data, Put put) {
    while (!data.empty()) {
        const ssize_t n = put(data);
        if (n < 0) {
            if (errno == EINTR) continue;
            return err(support::last_os_error_text());
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return ok_status();
}

}  // namespace

Status write_all(int fd, std::string_view data) {
    return put_all(data, [fd](std::string_view rest) { return ::write(fd, rest.data(), rest.size()); });
}

Status send_all(int fd, std::string_view data) {
    return put_all(data, [fd](std::string_view rest) { return ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL); });
}

}  // namespace quillmar::platform
