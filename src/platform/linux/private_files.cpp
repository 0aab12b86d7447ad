#include "platform/private_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "support/os_error.hpp"

namespace quillmar::platform {

namespace {
constexpr mode_t kPrivateFile = 0600;
}  // namespace

std::FILE* open_private_file(const std::filesystem::path& path, FileOpen how) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (how == FileOpen::append ? O_APPEND : O_TRUNC);
    const int fd = ::open(path.c_str(), flags, kPrivateFile);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, how == FileOpen::append ? "ab" : "wb");
    if (!f) {
        const int e = errno;
        ::close(fd);
        errno = e;
    }
    return f;
}

Status append_whole(const std::filesystem::path& path, std::string_view data) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, kPrivateFile);
    if (fd < 0) return err(support::last_os_error_text());
    off_t start = -1;  // where our first byte landed
    std::size_t done = 0;
    int error = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        if (n == 0) {
            error = ENOSPC;
            break;
        }
        if (start < 0) start = ::lseek(fd, 0, SEEK_CUR) - n;
        done += static_cast<std::size_t>(n);
    }
    // Cutting the fragment off needs no room on the disk; if even that fails the error stands.
    if (error && start >= 0) (void)::ftruncate(fd, start);
    if (::close(fd) != 0 && !error) error = errno;
    if (error) return err(support::os_error_text(error));
    return ok_status();
}

Status create_private_file(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, kPrivateFile);
    if (fd < 0) return err(support::last_os_error_text());
    ::close(fd);
    return ok_status();
}

Status sync_file(std::FILE* file) {
    if (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0) return err(support::last_os_error_text());
    return ok_status();
}

}  // namespace quillmar::platform
