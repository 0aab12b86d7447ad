#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "platform/posix_fd.hpp"
#include "support/os_error.hpp"

namespace quillmar::platform {

namespace {

// Writes the temporary file with `fill`, then puts it in place; every failure removes it again.
Status replace_through_temp(const std::filesystem::path& path, const ReplaceOptions& options,
                            const std::function<Status(int fd)>& fill) {
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (options.owner_only ? O_NOFOLLOW : 0);
    UniqueFd fd(::open(tmp.c_str(), flags, options.others_may_read ? 0644 : 0600));
    if (!fd.valid()) return err(support::last_os_error_text());
    Status s = ok_status();
    if (options.owner_only && ::fchmod(fd.get(), 0600) != 0) s = err(support::last_os_error_text());
    if (s) s = fill(fd.get());
    if (s && ::fsync(fd.get()) != 0) s = err(support::last_os_error_text());
    if (!fd.close() && s) s = err(support::last_os_error_text());
    if (s && ::rename(tmp.c_str(), path.c_str()) != 0) s = err(support::last_os_error_text());
    if (!s) {
        ::unlink(tmp.c_str());
        return s;
    }
    if (options.sync_folder) {
        UniqueFd dir(::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.valid()) (void)::fsync(dir.get());
    }
    return s;
}

}  // namespace

Status replace_file_atomically(const std::filesystem::path& path, std::string_view data, ReplaceOptions options) {
    return replace_through_temp(path, options, [data](int fd) { return write_all(fd, data); });
}

Status replace_file_with_copy(const std::filesystem::path& path, const std::filesystem::path& source,
                              ReplaceOptions options) {
    UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.valid()) return err(support::last_os_error_text());
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) return err(support::last_os_error_text());
    return replace_through_temp(path, options, [&in, &st, &options](int fd) -> Status {
        // Like a copy, the new file keeps the source's permissions.
        if (!options.owner_only && ::fchmod(fd, st.st_mode & 07777) != 0) return err(support::last_os_error_text());
        char buf[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(in.get(), buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR) continue;
                return err(support::last_os_error_text());
            }
            if (n == 0) return ok_status();
            QM_TRY(write_all(fd, std::string_view(buf, static_cast<std::size_t>(n))));
        }
    });
}

}  // namespace quillmar::platform
