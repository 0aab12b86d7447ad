#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "support/os_error.hpp"

namespace quillmar::platform {

namespace {

Status write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return err(support::last_os_error_text());
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

}  // namespace

Status replace_file_atomically(const std::filesystem::path& path, std::string_view data) {
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return err(support::last_os_error_text());
    Status s = write_all(fd, data);
    if (s && ::fsync(fd) != 0) s = err(support::last_os_error_text());
    if (::close(fd) != 0 && s) s = err(support::last_os_error_text());
    if (s && ::rename(tmp.c_str(), path.c_str()) != 0) s = err(support::last_os_error_text());
    if (!s) ::unlink(tmp.c_str());
    return s;
}

}  // namespace quillmar::platform
