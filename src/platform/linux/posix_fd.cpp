#include "platform/linux/posix_fd.hpp"

#include <fcntl.h>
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

namespace {

// Anything a path can name but a regular file or a folder.
bool is_special(mode_t mode) { return !S_ISREG(mode) && !S_ISDIR(mode); }

Error not_regular(const std::filesystem::path& path) { return err(path.string() + " is not a regular file"); }

}  // namespace

Result<UniqueFd> open_regular_file(const std::filesystem::path& path, int flags, mode_t mode, struct stat* status) {
    // O_NONBLOCK: a FIFO with no other end would hold the open; O_NOCTTY: a terminal would
    // become the program's.
    UniqueFd fd(::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode));
    struct stat st {};
    if (!fd.valid()) {
        const int e = errno;
        // A FIFO without a reader turns a writer away (ENXIO), as a socket does.
        if (::stat(path.c_str(), &st) == 0 && is_special(st.st_mode)) return not_regular(path);
        return err(support::os_error_text(e));
    }
    if (::fstat(fd.get(), &st) != 0) return err(support::last_os_error_text());
    if (S_ISDIR(st.st_mode)) return err(support::os_error_text(EISDIR));
    if (!S_ISREG(st.st_mode)) return not_regular(path);
    // Reads and writes of a regular file never wait anyway; the flag goes for what comes after.
    const int fl = ::fcntl(fd.get(), F_GETFL);
    if (fl >= 0) (void)::fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK);
    if (status) *status = st;
    return fd;
}

Status refuse_special_file(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && is_special(st.st_mode)) return not_regular(path);
    return ok_status();
}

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
